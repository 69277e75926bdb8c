// The Tk layer: words stay words, variables, callbacks, timers, errors.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "environment.h"
#include "tk/tk.h"
#include "tk_wait.h"

namespace tivorn {
namespace {

using test::pump_until;

// Texts a user might type that are Tcl syntax; each must stay exactly this.
const std::vector<std::string> kTclSyntax = {
    "[exit]", "$x", "{", "}", "\\", "[set ::pwned 1]", "a b {c", "\"quoted\"", "$::env(HOME)",
    "ä € 😀", "", " ", ";exit;", "\\[exit\\]", "#comment"};

class TkLayer : public ::testing::Test {
 protected:
  tk::Interp tk;
  bool pwned() { return tk.call_bool({"info", "exists", "::pwned"}); }
};

TEST_F(TkLayer, TclSyntaxInEntryVariableAndLabelStaysPlainText) {
  tk::StringVar var(tk);
  tk::Widget entry = tk.make("ttk::entry", tk.root(), {"-textvariable", var});
  tk::Widget label = tk.make("ttk::label", tk.root());
  tk.call({"pack", entry});
  for (const std::string& text : kTclSyntax) {
    SCOPED_TRACE(text);
    var.set(text);
    EXPECT_EQ(var.get(), text);
    EXPECT_EQ(entry.call("get"), text);
    label.configure({"-text", text});
    EXPECT_EQ(label.cget("-text"), text);

    // The same text typed into the widget instead of set from C++.
    entry.call("delete", {0, "end"});
    entry.call("insert", {0, text});
    EXPECT_EQ(var.get(), text);
  }
  tk.update();
  EXPECT_FALSE(pwned());
  EXPECT_TRUE(tk.alive());
}

TEST_F(TkLayer, ListsKeepTheirItemsWhole) {
  const std::vector<std::string> items = {"Klicks pro Sekunde", "{", "[exit]", ""};
  tk::Widget box = tk.make("ttk::combobox", tk.root(), {"-values", tk::list(items)});
  EXPECT_EQ(tk.to_list(box.cget("-values")), items);
  EXPECT_EQ(tk.call_list({"list", "a b", tk::list({"c", "d e"})}),
            (std::vector<std::string>{"a b", "c {d e}"}));
}

TEST_F(TkLayer, TclErrorBecomesExceptionWithTclsMessage) {
  try {
    tk.call({"no_such_command", "x"});
    FAIL() << "no exception";
  } catch (const tk::Error& error) {
    EXPECT_EQ(std::string(error.what()), "invalid command name \"no_such_command\"");
  }
  EXPECT_THROW(tk.to_int("zwölf"), tk::Error);
  EXPECT_THROW(tk.make("ttk::label", tk.root(), {"-nosuchoption", 1}), std::runtime_error);
  EXPECT_EQ(tk.call_int({"expr", "6*7"}), 42);
  EXPECT_DOUBLE_EQ(tk.call_double({"expr", "1.5"}), 1.5);
}

TEST_F(TkLayer, ThemedWidgetsAreAvailable) {
  EXPECT_NO_THROW(tk.call({"ttk::style", "theme", "use", "clam"}));
  EXPECT_EQ(tk.call({"ttk::style", "theme", "use"}), "clam");
  EXPECT_EQ(tk.root().path(), ".");
  tk::Widget frame = tk.make("ttk::frame", tk.root());
  tk::Widget child = tk.make("ttk::label", frame);
  EXPECT_EQ(child.path().rfind(frame.path() + ".", 0), 0u);
  EXPECT_TRUE(child.exists());
  tk.call({"destroy", frame});
  EXPECT_FALSE(child.exists());
}

TEST_F(TkLayer, BoolVariableFollowsCheckButtonAndToleratesOtherText) {
  tk::Callbacks cb(tk);
  tk::BoolVar flag(tk);
  tk::Widget check = tk.make("ttk::checkbutton", tk.root(), {"-variable", flag});
  EXPECT_FALSE(flag.get());
  check.call("invoke");
  EXPECT_TRUE(flag.get());
  check.call("invoke");
  EXPECT_FALSE(flag.get());
  flag.set(true);
  EXPECT_EQ(tk.call({"set", flag}), "1");
  tk.call({"set", flag, "vielleicht"});
  EXPECT_FALSE(flag.get());
  tk.call({"set", flag, "yes"});
  EXPECT_TRUE(flag.get());
}

TEST_F(TkLayer, WriteTracesSeeWritesFromCodeAndWidgets) {
  tk::Callbacks cb(tk);
  tk::StringVar var(tk);
  std::vector<std::string> seen;
  cb.trace_write(var, [&] { seen.push_back(var.get()); });
  var.set("a");
  tk::Widget entry = tk.make("ttk::entry", tk.root(), {"-textvariable", var});
  entry.call("insert", {"end", "[b]"});
  tk::BoolVar flag(tk);
  int flag_writes = 0;
  cb.trace_write(flag, [&] { ++flag_writes; });
  flag.set(true);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "a[b]"}));
  EXPECT_EQ(flag_writes, 1);
}

TEST_F(TkLayer, CommandsRunCallbacksAndReportTheirFailures) {
  tk::Callbacks cb(tk);
  int clicks = 0;
  tk::Widget button = tk.make("ttk::button", tk.root(), {"-command", cb.command([&] { ++clicks; })});
  button.call("invoke");
  button.call("invoke");
  EXPECT_EQ(clicks, 2);

  std::vector<std::string> got;
  std::string name = cb.command([&](const tk::Args& args) { got = args; });
  tk.call({name, "[exit]", "$x {"});
  EXPECT_EQ(got, (std::vector<std::string>{"[exit]", "$x {"}));

  std::string failing = cb.command([] { throw std::runtime_error("kaputt"); });
  try {
    tk.call({failing});
    FAIL() << "no exception";
  } catch (const tk::Error& error) {
    EXPECT_EQ(std::string(error.what()), "kaputt");
  }
}

TEST_F(TkLayer, BindingGetsPercentFieldsAsSeparateWords) {
  tk::Callbacks cb(tk);
  std::vector<tk::Args> events;
  cb.bind(".", "<<Probe>>", {"%W", "%d"}, [&](const tk::Args& args) { events.push_back(args); });
  cb.bind(".", "<<Probe>>", {"%d"}, [&](const tk::Args& args) { events.push_back(args); });
  tk.update();  // events reach mapped windows only
  for (const std::string& data : kTclSyntax)
    tk.call({"event", "generate", ".", "<<Probe>>", "-data", data, "-when", "now"});
  ASSERT_EQ(events.size(), 2 * kTclSyntax.size());  // add = true keeps both
  for (std::size_t i = 0; i < kTclSyntax.size(); ++i) {
    EXPECT_EQ(events[2 * i], (tk::Args{".", kTclSyntax[i]}));
    EXPECT_EQ(events[2 * i + 1], (tk::Args{kTclSyntax[i]}));
  }
  EXPECT_FALSE(pwned());
}

TEST_F(TkLayer, AfterRunsOnceAndCanBeCancelled) {
  tk::Callbacks cb(tk);
  int fired = 0, cancelled = 0;
  cb.after(1, [&] { ++fired; });
  std::string id = cb.after(1, [&] { ++cancelled; });
  cb.cancel_after(id);
  bool later = false;
  cb.after(30, [&] { later = true; });
  ASSERT_TRUE(pump_until(tk, [&] { return later; }));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_TRUE(tk.background_errors().empty());
}

TEST_F(TkLayer, CallbacksGoneBeforeTheirTimerFiresCauseOnlyABackgroundError) {
  int fired = 0;
  {
    tk::Callbacks cb(tk);
    cb.after(1, [&] { ++fired; });
    cb.bind(".", "<<Gone>>", {}, [&](const tk::Args&) { ++fired; });
  }
  tk::Callbacks probe(tk);
  bool later = false;
  probe.after(30, [&] { later = true; });
  tk.update();
  tk.call({"event", "generate", ".", "<<Gone>>", "-when", "tail"});
  ASSERT_TRUE(pump_until(tk, [&] { return later; }));
  EXPECT_EQ(fired, 0);
  EXPECT_FALSE(tk.background_errors().empty());
}

TEST_F(TkLayer, ErrorsOfEventCallbacksAreKeptNotShown) {
  tk::Callbacks cb(tk);
  cb.after(1, [] { throw std::runtime_error("im Hintergrund"); });
  ASSERT_TRUE(pump_until(tk, [&] { return !tk.background_errors().empty(); }));
  EXPECT_EQ(tk.background_errors().back(), "im Hintergrund");
  // No error dialog was opened.
  EXPECT_EQ(tk.call({"winfo", "children", "."}), "");
}

TEST_F(TkLayer, MainloopEndsWhenTheRootIsDestroyed) {
  tk::Callbacks cb(tk);
  cb.after(10, [&] { tk.call({"destroy", "."}); });
  tk.mainloop();
  EXPECT_FALSE(tk.alive());
}

TEST(TkWithoutDisplay, CreatingTheInterpreterFailsWithTksMessage) {
  test::ScopedEnvironment no_display("DISPLAY", std::nullopt);
  try {
    tk::Interp tk;
    FAIL() << "Tk started without a display";
  } catch (const tk::Error& error) {
    EXPECT_NE(std::string(error.what()).find("display"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace tivorn
