// The four tab pages: every card with its widgets, variables and commands.
// Filling and reading the widgets is the form's business (form.cpp).
#include "gui/app.h"
#include "gui/labels.h"
#include "gui/session_notice.h"
#include "gui/theme.h"
#include "platform/platform.h"

namespace tivorn {

namespace {

// Padding pairs as grid and pack take them: {left right} or {above below}.
tk::Arg pad(int first, int second) { return tk::list({first, second}); }

void grid(tk::Interp& tk, const tk::Widget& widget, int row, int column,
          std::initializer_list<tk::Arg> options = {}) {
  std::vector<tk::Arg> words{"grid", widget, "-row", row, "-column", column};
  words.insert(words.end(), options.begin(), options.end());
  tk.call(words);
}

const std::vector<std::string> SPEEDS = {"0.25", "0.5", "1", "1.5", "2", "4", "8"};

}  // namespace

tk::Widget TivornApp::_tab_click(const tk::Widget& nb) {
  auto [outer, inner] = _scrollable(nb);
  const std::string sync = tcl.command([this] { _sync_state(); });

  tk::Widget card = _card(inner, "Aktion");
  action = tk::StringVar(root);
  key = tk::StringVar(root);
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Mausklick", "-variable", action, "-value", "mouse", "-command", sync}),
       1, 0, {"-sticky", "w"});
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Tastendruck", "-variable", action, "-value", "key", "-command", sync}),
       1, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  key_entry = root.make("ttk::entry", card, {"-textvariable", key, "-width", 12});
  grid(root, key_entry, 1, 2, {"-sticky", "w", "-padx", pad(8, 0)});
  grid(root, root.make("ttk::label", card, {"-text", "a, space, enter, f5 …", "-style", "Muted.TLabel"}),
       1, 3, {"-sticky", "w", "-padx", pad(8, 0)});
  _lbl(card, "Maustaste", 2);
  button = tk::StringVar(root);
  button_box = root.make("ttk::combobox", card,
                         {"-textvariable", button, "-values", tk::list(labels_of(BUTTON_LABELS)),
                          "-state", "readonly", "-width", 12});
  grid(root, button_box, 2, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  _lbl(card, "Klickart", 3);
  click_type = tk::StringVar(root);
  grid(root,
       root.make("ttk::combobox", card,
                 {"-textvariable", click_type, "-values", tk::list(labels_of(CLICK_LABELS)), "-state",
                  "readonly", "-width", 12}),
       3, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  _lbl(card, "Halten (ms)", 4);
  hold = tk::StringVar(root);
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", hold, "-from", 0, "-to", 100000, "-increment", 10, "-width", 10}),
       4, 1, {"-sticky", "w", "-padx", pad(12, 0)});

  card = _card(inner, "Tempo");
  _lbl(card, "Intervall", 1);
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", interval, "-from", 1, "-to", 10000000, "-increment", 10, "-width",
                  10}),
       1, 1, {"-sticky", "w", "-padx", pad(12, 6)});
  grid(root,
       root.make("ttk::combobox", card,
                 {"-textvariable", unit, "-values", tk::list(labels_of(UNIT_LABELS)), "-state",
                  "readonly", "-width", 18}),
       1, 2, {"-sticky", "w"});
  _lbl(card, "Zufall ±ms", 2);
  jitter = tk::StringVar(root);
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", jitter, "-from", 0, "-to", 100000, "-increment", 5, "-width", 10}),
       2, 1, {"-sticky", "w", "-padx", pad(12, 6)});

  card = _card(inner, "Dauer");
  repeat_mode = tk::StringVar(root);
  repeat_count = tk::StringVar(root);
  duration = tk::StringVar(root);
  start_delay = tk::StringVar(root);
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Endlos", "-variable", repeat_mode, "-value", "infinite"}),
       1, 0, {"-sticky", "w"});
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Anzahl", "-variable", repeat_mode, "-value", "count"}),
       2, 0, {"-sticky", "w"});
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", repeat_count, "-from", 1, "-to", 1000000000, "-width", 10}),
       2, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Sekunden", "-variable", repeat_mode, "-value", "duration"}),
       3, 0, {"-sticky", "w"});
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", duration, "-from", 1, "-to", 10000000, "-width", 10}),
       3, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  _lbl(card, "Warten (s)", 4);
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", start_delay, "-from", 0, "-to", 3600, "-increment", 1, "-width",
                  10}),
       4, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  return outer;
}

tk::Widget TivornApp::_tab_position(const tk::Widget& nb) {
  auto [outer, inner] = _scrollable(nb);
  const std::string sync = tcl.command([this] { _sync_state(); });

  tk::Widget card = _card(inner, "Wo");
  pos_mode = tk::StringVar(root);
  fx = tk::StringVar(root);
  fy = tk::StringVar(root);
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Wo die Maus gerade ist", "-variable", pos_mode, "-value", "cursor",
                  "-command", sync}),
       1, 0, {"-columnspan", 4, "-sticky", "w"});
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Fester Punkt", "-variable", pos_mode, "-value", "fixed", "-command", sync}),
       2, 0, {"-sticky", "w"});
  grid(root, root.make("ttk::label", card, {"-text", "X", "-style", "Panel.TLabel"}), 2, 1,
       {"-padx", pad(12, 4)});
  grid(root, root.make("ttk::entry", card, {"-textvariable", fx, "-width", 7}), 2, 2);
  grid(root, root.make("ttk::label", card, {"-text", "Y", "-style", "Panel.TLabel"}), 2, 3,
       {"-padx", pad(8, 4)});
  grid(root, root.make("ttk::entry", card, {"-textvariable", fy, "-width", 7}), 2, 4);
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Wählen", "-command", tcl.command([this] { _pick("fixed"); })}),
       2, 5, {"-padx", pad(10, 0)});
  grid(root,
       root.make("ttk::radiobutton", card,
                 {"-text", "Mehrere Punkte nacheinander", "-variable", pos_mode, "-value", "sequence",
                  "-command", sync}),
       3, 0, {"-columnspan", 4, "-sticky", "w", "-pady", pad(4, 0)});

  card = _card(inner, "Punkte");
  root.call({"grid", "columnconfigure", card, 0, "-weight", 1});
  seq_list = root.make("listbox", card,
                       {"-height", 7, "-background", BG, "-foreground", FG, "-selectbackground", FG,
                        "-selectforeground", BG, "-font", FONT.arg(), "-highlightthickness", 2,
                        "-highlightbackground", FG, "-highlightcolor", FG, "-borderwidth", 0,
                        "-activestyle", "none", "-exportselection", 0});
  grid(root, seq_list, 1, 0, {"-rowspan", 5, "-sticky", "nsew"});
  tk::Widget side = root.make("ttk::frame", card, {"-style", "Panel.TFrame"});
  grid(root, side, 1, 1, {"-sticky", "n", "-padx", pad(10, 0)});
  const std::vector<std::pair<const char*, std::function<void()>>> list_buttons = {
      {"+ Punkt", [this] { _pick("sequence"); }},
      {"Entfernen", [this] { _seq_remove(); }},
      {"Hoch", [this] { _seq_move(-1); }},
      {"Runter", [this] { _seq_move(+1); }},
      {"Leeren", [this] { _seq_clear(); }}};
  for (const auto& [text, command] : list_buttons)
    root.call({"pack", root.make("ttk::button", side, {"-text", text, "-command", tcl.command(command)}),
               "-fill", "x", "-pady", 2});
  capture_hint = _hint(card, "");
  grid(root, capture_hint, 6, 0, {"-columnspan", 2, "-sticky", "w", "-pady", pad(8, 0)});
  sequence.clear();

  card = _card(inner, "Extras");
  _lbl(card, "Streuung ±px", 1);
  pos_jitter = tk::StringVar(root);
  grid(root,
       root.make("ttk::spinbox", card, {"-textvariable", pos_jitter, "-from", 0, "-to", 500, "-width", 8}),
       1, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  restore = tk::BoolVar(root);
  grid(root,
       root.make("ttk::checkbutton", card, {"-text", "Maus danach zurücksetzen", "-variable", restore}),
       2, 0, {"-columnspan", 3, "-sticky", "w", "-pady", pad(4, 0)});
  return outer;
}

tk::Widget TivornApp::_tab_macro(const tk::Widget& nb) {
  auto [outer, inner] = _scrollable(nb);

  tk::Widget card = _card(inner, "Aufnahme");
  rec_btn = root.make("ttk::button", card, {"-command", tcl.command([this] { toggle_record(); })});
  grid(root, rec_btn, 1, 0, {"-sticky", "w"});
  macro_info = root.make("ttk::label", card, {"-text", "", "-style", "Panel.TLabel"});
  grid(root, macro_info, 1, 1, {"-sticky", "w", "-padx", pad(12, 0)});
  grid(root, _hint(card, "Klicks, Ziehen und Scrollen. Klicks hier im Fenster zählen nicht."), 2, 0,
       {"-columnspan", 4, "-sticky", "w", "-pady", pad(6, 0)});
  record_keys = tk::BoolVar(root);
  record_keys_box = root.make("ttk::checkbutton", card,
                              {"-text", "Tasten mit aufnehmen", "-variable", record_keys});
  grid(root, record_keys_box, 3, 0, {"-columnspan", 4, "-sticky", "w", "-pady", pad(6, 0)});
  // Where no listener hears the keys, the box says why instead of
  // recording nothing without a word; the setting itself is kept.
  std::string keys_note = "Hält alles Getippte fest, auch Passwörter – im Klartext in der Datei.";
  if (const std::optional<std::string> refusal = _key_recording_refusal()) {
    record_keys_box.configure({"-state", "disabled"});
    keys_note = *refusal;
  } else if (in_wayland_session()) {
    keys_note += " Unter Wayland hört Tivorn Tasten nur in X11-Fenstern.";
  }
  grid(root, _hint(card, keys_note), 4, 0, {"-columnspan", 4, "-sticky", "w"});

  card = _card(inner, "Abspielen");
  play_btn = root.make("ttk::button", card, {"-command", tcl.command([this] { toggle_play(); })});
  grid(root, play_btn, 1, 0, {"-columnspan", 2, "-sticky", "w"});
  _lbl(card, "Wie oft (0 = endlos)", 2);
  macro_repeat = tk::StringVar(root);
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", macro_repeat, "-from", 0, "-to", 1000000, "-width", 8}),
       2, 1, {"-sticky", "w"});
  _lbl(card, "Tempo (×)", 3);
  macro_speed = tk::StringVar(root);
  grid(root,
       root.make("ttk::combobox", card,
                 {"-textvariable", macro_speed, "-values", tk::list(SPEEDS), "-width", 6}),
       3, 1, {"-sticky", "w"});
  _lbl(card, "Pause dazwischen (ms)", 4);
  macro_pause = tk::StringVar(root);
  grid(root,
       root.make("ttk::spinbox", card,
                 {"-textvariable", macro_pause, "-from", 0, "-to", 10000000, "-increment", 100,
                  "-width", 8}),
       4, 1, {"-sticky", "w"});

  card = _card(inner, "Datei");
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Speichern", "-command", tcl.command([this] { _macro_save(); })}),
       1, 0, {"-padx", pad(0, 6)});
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Laden", "-command", tcl.command([this] { _macro_load(); })}),
       1, 1, {"-padx", 6});
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Weg damit", "-command", tcl.command([this] { _macro_clear(); })}),
       1, 2, {"-padx", 6});
  return outer;
}

tk::Widget TivornApp::_tab_settings(const tk::Widget& nb) {
  auto [outer, inner] = _scrollable(nb);

  tk::Widget card = _card(inner, "Hotkeys");
  hotkey_labels.clear();
  hotkey_buttons.clear();
  int row = 1;
  for (const CommandEntry& entry : COMMANDS) {
    const std::string field(entry.word);
    _lbl(card, std::string(entry.label), row);
    // At least 16 characters wide, and as wide as a long combination needs.
    tk::Widget value = root.make("ttk::label", card, {"-text", "", "-style", "Panel.TLabel", "-width", -16});
    grid(root, value, row, 1, {"-sticky", "w"});
    tk::Widget change = root.make(
        "ttk::button", card,
        {"-text", "Ändern", "-command", tcl.command([this, field] { _capture_hotkey(field); })});
    grid(root, change, row, 2, {"-sticky", "w", "-pady", 2});
    hotkey_labels[field] = value;
    hotkey_buttons[field] = change;
    ++row;
  }

  card = _card(inner, "Fenster");
  on_top = tk::BoolVar(root);
  minimize = tk::BoolVar(root);
  beep = tk::BoolVar(root);
  failsafe = tk::BoolVar(root);
  const std::string apply_on_top = tcl.command([this] { _apply_on_top(); });
  const std::vector<std::pair<const char*, const tk::BoolVar*>> options = {
      {"Immer oben", &on_top},
      {"Beim Start ausblenden", &minimize},
      {"Piepen bei Start/Stopp", &beep},
      {"Maus in Ecke oben links = Stopp", &failsafe}};
  row = 1;
  for (const auto& [text, variable] : options) {
    tk::Widget check = root.make("ttk::checkbutton", card, {"-text", text, "-variable", *variable});
    if (variable == &on_top) check.configure({"-command", apply_on_top});
    grid(root, check, row++, 0, {"-sticky", "w", "-pady", 1});
  }

  card = _card(inner, "Profil");
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Speichern", "-command", tcl.command([this] { _profile_save(); })}),
       1, 0, {"-padx", pad(0, 6)});
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Laden", "-command", tcl.command([this] { _profile_load(); })}),
       1, 1, {"-padx", 6});
  grid(root,
       root.make("ttk::button", card,
                 {"-text", "Zurücksetzen", "-command", tcl.command([this] { _reset(); })}),
       1, 2, {"-padx", 6});

  if (in_wayland_session()) _wayland_card(inner);

  if (const auto hint = platform::input_permission_hint()) {
    card = _card(inner, hint->title);
    grid(root, _hint(card, hint->text), 1, 0, {"-sticky", "w"});
  }
  return outer;
}

}  // namespace tivorn
