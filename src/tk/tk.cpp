#include "tk/tk.h"

#include <tcl.h>
#include <tk.h>

#include <mutex>
#include <utility>

#include "tk/program_path.h"

namespace tivorn::tk {

namespace {

Tcl_Obj* new_text(std::string_view text) {
  return Tcl_NewStringObj(text.data(), static_cast<int>(text.size()));
}

Tcl_Obj* retained(Tcl_Obj* obj) {
  Tcl_IncrRefCount(obj);
  return obj;
}

std::string result_text(Tcl_Interp* interp) { return Tcl_GetStringResult(interp); }

// Text objects for a path below folder: folder/part/part….
Tcl_Obj* path_below(Tcl_Obj* folder, std::initializer_list<std::string_view> parts) {
  Tcl_Obj* words = retained(Tcl_NewListObj(0, nullptr));
  Tcl_ListObjAppendElement(nullptr, words, folder);
  for (std::string_view part : parts) Tcl_ListObjAppendElement(nullptr, words, new_text(part));
  Tcl_Obj* path = retained(Tcl_FSJoinPath(words, -1));
  Tcl_DecrRefCount(words);
  return path;
}

// A program that brings its own Tcl/Tk (the Windows zip) keeps their script
// libraries in lib/ beside the executable. Tcl's own search starts one
// folder higher (bin/ and lib/ of an installation), so such a folder is named
// to Tcl and Tk before they look; without one their usual search stays.
// Returns whether it named one.
bool use_script_libraries_beside_program(Tcl_Interp* interp) {
  const char* program = Tcl_GetNameOfExecutable();
  if (!program || !*program) return false;
  Tcl_Obj* program_path = retained(new_text(program));
  int depth = 0;
  Tcl_Obj* parts = retained(Tcl_FSSplitPath(program_path, &depth));
  Tcl_Obj* folder = retained(Tcl_FSJoinPath(parts, depth - 1));
  constexpr int exists = 0;  // access(2)'s F_OK
  const struct {
    const char* variable;
    std::string library;
    const char* script;
  } libraries[] = {{"tcl_library", std::string("tcl") + TCL_VERSION, "init.tcl"},
                   {"tk_library", std::string("tk") + TK_VERSION, "tk.tcl"}};
  bool named = false;
  for (const auto& entry : libraries) {
    Tcl_Obj* library = path_below(folder, {"lib", entry.library});
    Tcl_Obj* script = path_below(library, {entry.script});
    if (Tcl_FSAccess(script, exists) == 0) {
      Tcl_SetVar2Ex(interp, entry.variable, nullptr, library, TCL_GLOBAL_ONLY);
      named = true;
    }
    Tcl_DecrRefCount(script);
    Tcl_DecrRefCount(library);
  }
  Tcl_DecrRefCount(folder);
  Tcl_DecrRefCount(parts);
  Tcl_DecrRefCount(program_path);
  return named;
}

// Tcl picks the system's encoding when it starts, before it knows the
// library folder named above, and falls back to ISO 8859-1 without its
// encoding files. Once Tcl_Init has added that folder's encodings, the pick
// is made again.
void pick_system_encoding_again() {
  Tcl_DString name;
  Tcl_SetSystemEncoding(nullptr, Tcl_GetEncodingNameFromEnvironment(&name));
  Tcl_DStringFree(&name);
}

std::once_flag tcl_started;

void init_tcl_library() {
  std::call_once(tcl_started, [] { Tcl_FindExecutable(nullptr); });
}

// What a registered command carries: the function and where it belongs.
struct CommandData {
  Callbacks::ResultFn fn;
  bool once = false;
  std::string name;
  std::weak_ptr<bool> owner_alive;
  std::set<std::string>* owner_names = nullptr;
  Tcl_Command token = nullptr;
};

void forget_in_owner(CommandData* data) {
  if (!data->owner_alive.expired() && data->owner_names) data->owner_names->erase(data->name);
}

void delete_command_data(ClientData client_data) {
  auto* data = static_cast<CommandData*>(client_data);
  forget_in_owner(data);
  delete data;
}

int run_command(ClientData client_data, Tcl_Interp* interp, int objc, Tcl_Obj* const objv[]) {
  auto* data = static_cast<CommandData*>(client_data);
  Args args;
  args.reserve(objc > 0 ? objc - 1 : 0);
  for (int i = 1; i < objc; ++i) args.emplace_back(Tcl_GetString(objv[i]));
  try {
    std::string result;
    if (data->once) {
      // A one-shot command removes itself before it runs; the data goes with it.
      Callbacks::ResultFn fn = std::move(data->fn);
      Tcl_DeleteCommandFromToken(interp, data->token);
      if (fn) result = fn(args);
    } else if (data->fn) {
      result = data->fn(args);
    }
    Tcl_SetObjResult(interp, new_text(result));
    return TCL_OK;
  } catch (const std::exception& error) {
    Tcl_SetObjResult(interp, new_text(error.what()));
  } catch (...) {
    Tcl_SetObjResult(interp, new_text("unknown failure in a callback"));
  }
  return TCL_ERROR;
}

int record_background_error(ClientData client_data, Tcl_Interp* interp, int objc,
                            Tcl_Obj* const objv[]) {
  auto* errors = static_cast<std::vector<std::string>*>(client_data);
  errors->emplace_back(objc > 1 ? Tcl_GetString(objv[1]) : "");
  Tcl_ResetResult(interp);
  return TCL_OK;
}

}  // namespace

// ---- Arg -------------------------------------------------------------------

Arg::Arg(Tcl_Obj* obj) : obj_(retained(obj)) {}
Arg::Arg(const char* text) : Arg(new_text(text ? std::string_view(text) : std::string_view())) {}
Arg::Arg(std::string_view text) : Arg(new_text(text)) {}
Arg::Arg(const std::string& text) : Arg(new_text(text)) {}
Arg::Arg(int number) : Arg(Tcl_NewWideIntObj(number)) {}
Arg::Arg(long number) : Arg(Tcl_NewWideIntObj(number)) {}
Arg::Arg(long long number) : Arg(Tcl_NewWideIntObj(number)) {}
Arg::Arg(double number) : Arg(Tcl_NewDoubleObj(number)) {}
Arg::Arg(const Widget& widget) : Arg(new_text(widget.path())) {}
Arg::Arg(const StringVar& variable) : Arg(new_text(variable.name())) {}
Arg::Arg(const BoolVar& variable) : Arg(new_text(variable.name())) {}
Arg::Arg(const Arg& other) : obj_(retained(other.obj_)) {}
Arg::Arg(Arg&& other) noexcept : obj_(retained(other.obj_)) {}
Arg& Arg::operator=(Arg other) noexcept {
  std::swap(obj_, other.obj_);
  return *this;
}
Arg::~Arg() { Tcl_DecrRefCount(obj_); }

std::string Arg::text() const { return Tcl_GetString(obj_); }

Arg list(std::initializer_list<Arg> items) { return list(std::vector<Arg>(items)); }

Arg list(const std::vector<Arg>& items) {
  Tcl_Obj* obj = Tcl_NewListObj(0, nullptr);
  for (const Arg& item : items) Tcl_ListObjAppendElement(nullptr, obj, item.obj());
  return Arg(obj);
}

Arg list(const std::vector<std::string>& items) {
  Tcl_Obj* obj = Tcl_NewListObj(0, nullptr);
  for (const std::string& item : items) Tcl_ListObjAppendElement(nullptr, obj, new_text(item));
  return Arg(obj);
}

// ---- Interp ----------------------------------------------------------------

void find_program(const char* argv0) {
  std::call_once(tcl_started, [argv0] { Tcl_FindExecutable(argv0); });
}

Interp::Interp(std::string app_name) {
  init_tcl_library();
  interp_ = Tcl_CreateInterp();
  // Tk takes the application's name and class ("Tivorn") from argv0.
  Tcl_SetVar2Ex(interp_, "argv0", nullptr, new_text(app_name), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "argv", nullptr, Tcl_NewListObj(0, nullptr), TCL_GLOBAL_ONLY);
  Tcl_SetVar2Ex(interp_, "argc", nullptr, Tcl_NewIntObj(0), TCL_GLOBAL_ONLY);
  const auto fail = [this] {
    std::string message = result_text(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw Error(message);
  };
  const bool own_libraries = use_script_libraries_beside_program(interp_);
  if (Tcl_Init(interp_) != TCL_OK) fail();
  if (own_libraries) pick_system_encoding_again();
  // Tk's Aqua port opens its Tcl console window when standard input is no
  // terminal (a start from Finder or the Dock) and marks the program
  // interactive unless the variable already exists; the console hides
  // itself while the program is not interactive. Nobody types Tcl here.
  Tcl_SetVar2Ex(interp_, "tcl_interactive", nullptr, Tcl_NewIntObj(0), TCL_GLOBAL_ONLY);
  if (Tk_Init(interp_) != TCL_OK) fail();
  // Errors of callbacks that run from the event loop end up here instead of
  // in Tk's error dialog.
  error_command_ = "::tivorn::background_error";
  call({"namespace", "eval", "::tivorn", ""});
  Tcl_CreateObjCommand(interp_, error_command_.c_str(), record_background_error, &background_errors_,
                       nullptr);
  call({"interp", "bgerror", "", error_command_});
}

Interp::~Interp() {
  alive_token_.reset();
  if (!interp_) return;
  if (alive()) {
    Tcl_Obj* words[] = {retained(new_text("destroy")), retained(new_text("."))};
    Tcl_EvalObjv(interp_, 2, words, TCL_EVAL_GLOBAL);
    for (Tcl_Obj* word : words) Tcl_DecrRefCount(word);
  }
  Tcl_DeleteInterp(interp_);
}

std::string Interp::call(const std::vector<Arg>& words) {
  std::vector<Tcl_Obj*> objv;
  objv.reserve(words.size());
  for (const Arg& word : words) objv.push_back(word.obj());
  if (Tcl_EvalObjv(interp_, static_cast<int>(objv.size()), objv.data(), TCL_EVAL_GLOBAL) != TCL_OK)
    throw Error(result_text(interp_));
  return result_text(interp_);
}

long long Interp::call_int(std::initializer_list<Arg> words) { return to_int(call(words)); }
double Interp::call_double(std::initializer_list<Arg> words) { return to_double(call(words)); }
bool Interp::call_bool(std::initializer_list<Arg> words) { return to_bool(call(words)); }
std::vector<std::string> Interp::call_list(std::initializer_list<Arg> words) {
  return to_list(call(words));
}

long long Interp::to_int(const std::string& text) {
  Arg word(text);
  Tcl_WideInt value = 0;
  if (Tcl_GetWideIntFromObj(interp_, word.obj(), &value) != TCL_OK) throw Error(result_text(interp_));
  return value;
}

double Interp::to_double(const std::string& text) {
  Arg word(text);
  double value = 0;
  if (Tcl_GetDoubleFromObj(interp_, word.obj(), &value) != TCL_OK) throw Error(result_text(interp_));
  return value;
}

bool Interp::to_bool(const std::string& text) {
  Arg word(text);
  int value = 0;
  if (Tcl_GetBooleanFromObj(interp_, word.obj(), &value) != TCL_OK) throw Error(result_text(interp_));
  return value != 0;
}

std::vector<std::string> Interp::to_list(const std::string& text) {
  Arg word(text);
  int count = 0;
  Tcl_Obj** items = nullptr;
  if (Tcl_ListObjGetElements(interp_, word.obj(), &count, &items) != TCL_OK)
    throw Error(result_text(interp_));
  std::vector<std::string> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) out.emplace_back(Tcl_GetString(items[i]));
  return out;
}

std::string Interp::unique_name(std::string_view prefix) {
  return std::string(prefix) + std::to_string(++next_id_);
}

std::string Interp::child_path(std::string_view parent) {
  return unique_name(std::string(parent == "." ? "" : parent) + ".w");
}

Widget Interp::make(std::string_view kind, const Widget& parent, std::initializer_list<Arg> options) {
  return make(kind, parent.path(), options);
}

Widget Interp::make(std::string_view kind, std::string_view parent, std::initializer_list<Arg> options) {
  std::string path = child_path(parent);
  std::vector<Arg> words{Arg(kind), Arg(path)};
  words.insert(words.end(), options.begin(), options.end());
  call(words);
  return Widget(*this, path);
}

Widget Interp::root() { return Widget(*this, "."); }

bool Interp::alive() const { return interp_ && Tk_MainWindow(interp_) != nullptr; }

void Interp::mainloop() {
  while (alive()) Tcl_DoOneEvent(TCL_ALL_EVENTS);
}

bool Interp::do_one_event() { return Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT) != 0; }

void Interp::update() { call({"update"}); }
void Interp::update_idletasks() { call({"update", "idletasks"}); }

// ---- Widget ----------------------------------------------------------------

Interp& Widget::interp() const {
  if (!interp_) throw Error("widget was never created");
  return *interp_;
}

std::string Widget::call(std::string_view subcommand, std::initializer_list<Arg> args) const {
  std::vector<Arg> words{Arg(path_), Arg(subcommand)};
  words.insert(words.end(), args.begin(), args.end());
  return interp().call(words);
}

void Widget::configure(std::initializer_list<Arg> option_value_pairs) const {
  call("configure", option_value_pairs);
}

std::string Widget::cget(std::string_view option) const { return call("cget", {option}); }

bool Widget::exists() const {
  return interp_ && interp_->alive() && interp_->call_bool({"winfo", "exists", path_});
}

// ---- Variables -------------------------------------------------------------

StringVar::StringVar(Interp& interp, std::string_view initial)
    : interp_(&interp), name_(interp.unique_name("::tivorn::v")) {
  set(initial);
}

std::string StringVar::get() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  return value ? Tcl_GetString(value) : std::string();
}

void StringVar::set(std::string_view value) const {
  // Traces run here; an error of theirs comes back as the result.
  if (!Tcl_SetVar2Ex(interp_->raw(), name_.c_str(), nullptr, new_text(value),
                     TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw Error(result_text(interp_->raw()));
}

BoolVar::BoolVar(Interp& interp, bool initial)
    : interp_(&interp), name_(interp.unique_name("::tivorn::v")) {
  set(initial);
}

bool BoolVar::get() const {
  Tcl_Obj* value = Tcl_GetVar2Ex(interp_->raw(), name_.c_str(), nullptr, TCL_GLOBAL_ONLY);
  int flag = 0;
  if (!value || Tcl_GetBooleanFromObj(nullptr, value, &flag) != TCL_OK) return false;
  return flag != 0;
}

void BoolVar::set(bool value) const {
  if (!Tcl_SetVar2Ex(interp_->raw(), name_.c_str(), nullptr, Tcl_NewIntObj(value ? 1 : 0),
                     TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
    throw Error(result_text(interp_->raw()));
}

// ---- Callbacks -------------------------------------------------------------

Callbacks::Callbacks(Interp& interp)
    : interp_(&interp), interp_alive_(interp.alive_token_), alive_(std::make_shared<bool>(true)) {}

Callbacks::~Callbacks() {
  alive_.reset();
  if (interp_alive_.expired() || !interp_->raw()) return;
  for (const auto& [variable, command] : traces_) {
    try {
      interp_->call({"trace", "remove", "variable", variable, "write", command});
    } catch (const Error&) {
    }
  }
  for (const std::string& name : names_) Tcl_DeleteCommand(interp_->raw(), name.c_str());
}

std::string Callbacks::register_command(ResultFn fn, bool once) {
  auto* data = new CommandData;
  data->fn = std::move(fn);
  data->once = once;
  data->name = interp_->unique_name("::tivorn::c");
  data->owner_alive = alive_;
  data->owner_names = &names_;
  data->token = Tcl_CreateObjCommand(interp_->raw(), data->name.c_str(), run_command, data,
                                     delete_command_data);
  names_.insert(data->name);
  return data->name;
}

namespace {

Callbacks::ResultFn without_result(std::function<void()> fn) {
  return [fn = std::move(fn)](const Args&) {
    fn();
    return std::string();
  };
}

Callbacks::ResultFn without_result(Callbacks::Fn fn) {
  return [fn = std::move(fn)](const Args& args) {
    fn(args);
    return std::string();
  };
}

}  // namespace

std::string Callbacks::command(std::function<void()> fn) {
  return register_command(without_result(std::move(fn)), false);
}

std::string Callbacks::command(Fn fn) { return register_command(without_result(std::move(fn)), false); }

std::string Callbacks::function(ResultFn fn) { return register_command(std::move(fn), false); }

void Callbacks::bind(std::string_view tag, std::string_view sequence,
                     const std::vector<std::string>& fields, Fn fn, bool add) {
  // The script is our own command name plus %-fields; Tk substitutes each
  // field as one properly quoted word.
  std::string script = (add ? "+" : "") + register_command(without_result(std::move(fn)), false);
  for (const std::string& field : fields) script += " " + field;
  interp_->call({"bind", tag, sequence, script});
}

void Callbacks::trace_variable(const std::string& name, std::function<void()> fn) {
  std::string command = register_command(without_result(std::move(fn)), false);
  interp_->call({"trace", "add", "variable", name, "write", command});
  traces_.emplace_back(name, command);
}

void Callbacks::trace_write(const StringVar& variable, std::function<void()> fn) {
  trace_variable(variable.name(), std::move(fn));
}

void Callbacks::trace_write(const BoolVar& variable, std::function<void()> fn) {
  trace_variable(variable.name(), std::move(fn));
}

std::string Callbacks::after(int ms, std::function<void()> fn) {
  std::string command = register_command(without_result(std::move(fn)), true);
  return interp_->call({"after", ms, command});
}

void Callbacks::cancel_after(const std::string& id) {
  std::string command;
  try {
    auto info = interp_->call_list({"after", "info", id});  // {script type}
    if (!info.empty()) command = info.front();
  } catch (const Error&) {
    return;  // already ran or cancelled
  }
  interp_->call({"after", "cancel", id});
  if (names_.count(command)) Tcl_DeleteCommand(interp_->raw(), command.c_str());
}

}  // namespace tivorn::tk
