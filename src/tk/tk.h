// A thin layer over Tcl/Tk 8.6: one interpreter with Tk (and Ttk) loaded,
// Tk commands called with one word per argument, Tk variables, C++ callbacks
// as Tcl commands, and the event loop.
//
// Every call hands Tk a vector of words (Tcl_EvalObjv); no text is ever
// pasted into a script, so whatever a user types or a file holds stays data.
// The only scripts Tk ever evaluates are the command names this layer makes
// up itself, optionally followed by %-fields of a binding, which Tk quotes.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Tcl_Obj;
struct Tcl_Interp;

namespace tivorn::tk {

// A failing Tk command; what() is Tcl's message.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Interp;
class Widget;
class StringVar;
class BoolVar;

// One word of a Tk command: a text, a number, a widget's path name, a
// variable's name or a list of words.
class Arg {
 public:
  Arg(const char* text);
  Arg(std::string_view text);
  Arg(const std::string& text);
  Arg(int number);
  Arg(long number);
  Arg(long long number);
  Arg(double number);
  Arg(const Widget& widget);
  Arg(const StringVar& variable);
  Arg(const BoolVar& variable);
  Arg(const Arg& other);
  Arg(Arg&& other) noexcept;
  Arg& operator=(Arg other) noexcept;
  ~Arg();

  Tcl_Obj* obj() const { return obj_; }
  std::string text() const;

 private:
  explicit Arg(Tcl_Obj* obj);
  friend Arg list(std::initializer_list<Arg> items);
  friend Arg list(const std::vector<Arg>& items);
  friend Arg list(const std::vector<std::string>& items);
  Tcl_Obj* obj_;
};

// A Tcl list of words as one word (e.g. -values of a combo box, -filetypes).
Arg list(std::initializer_list<Arg> items);
Arg list(const std::vector<Arg>& items);
Arg list(const std::vector<std::string>& items);

// Arguments of a callback: the words Tk appended, or a binding's %-fields.
using Args = std::vector<std::string>;

class Interp {
 public:
  // Creates the interpreter and loads Tk; fails with tk::Error (for example
  // "no display name and no $DISPLAY environment variable").
  explicit Interp(std::string app_name = "tivorn");
  // Destroys the main window if it still exists, then the interpreter.
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // Runs one Tk command, one element per word; returns its result.
  std::string call(const std::vector<Arg>& words);
  std::string call(std::initializer_list<Arg> words) { return call(std::vector<Arg>(words)); }
  long long call_int(std::initializer_list<Arg> words);
  double call_double(std::initializer_list<Arg> words);
  bool call_bool(std::initializer_list<Arg> words);
  std::vector<std::string> call_list(std::initializer_list<Arg> words);

  // Conversions of results, with tk::Error on text that is not of the kind.
  long long to_int(const std::string& text);
  double to_double(const std::string& text);
  bool to_bool(const std::string& text);
  std::vector<std::string> to_list(const std::string& text);

  // prefix followed by a number never handed out before in this interpreter.
  std::string unique_name(std::string_view prefix);
  // A fresh, unique name below parent for a new widget (".w12", ".w3.w12").
  std::string child_path(std::string_view parent);
  // Creates a widget of the given kind ("ttk::frame", "canvas", …) as a child
  // of parent; the options are option/value pairs.
  Widget make(std::string_view kind, const Widget& parent, std::initializer_list<Arg> options = {});
  Widget make(std::string_view kind, std::string_view parent, std::initializer_list<Arg> options = {});
  // The main window ".".
  Widget root();

  // Whether the main window still exists.
  bool alive() const;
  // Runs the event loop until the main window is destroyed.
  void mainloop();
  // Handles one pending event without waiting; false when none was pending.
  bool do_one_event();
  // Handles every pending event (Tk's `update`).
  void update();
  void update_idletasks();

  // Errors raised by callbacks run from the event loop (bindings, `after`,
  // -command): Tk would otherwise open its own error dialog. They are kept
  // here (newest last) so that tests can see them; nothing else reads them.
  const std::vector<std::string>& background_errors() const { return background_errors_; }
  void clear_background_errors() { background_errors_.clear(); }

  Tcl_Interp* raw() const { return interp_; }

 private:
  friend class Callbacks;
  Tcl_Interp* interp_ = nullptr;
  // Expires with the interpreter, so callbacks outliving it clean up nothing.
  std::shared_ptr<bool> alive_token_ = std::make_shared<bool>(true);
  std::uint64_t next_id_ = 0;
  std::vector<std::string> background_errors_;
  std::string error_command_;
};

// A widget's path name with the interpreter it lives in.
class Widget {
 public:
  Widget() = default;
  Widget(Interp& interp, std::string path) : interp_(&interp), path_(std::move(path)) {}

  const std::string& path() const { return path_; }
  Interp& interp() const;
  explicit operator bool() const { return interp_ != nullptr && !path_.empty(); }
  bool operator==(const Widget& other) const { return path_ == other.path_; }

  // `path subcommand args…`
  std::string call(std::string_view subcommand, std::initializer_list<Arg> args = {}) const;
  // `path configure -option value …`
  void configure(std::initializer_list<Arg> option_value_pairs) const;
  std::string cget(std::string_view option) const;
  // Whether the widget still exists (`winfo exists`).
  bool exists() const;

 private:
  Interp* interp_ = nullptr;
  std::string path_;
};

// A global Tk variable holding text, made with a unique name.
class StringVar {
 public:
  StringVar() = default;
  explicit StringVar(Interp& interp, std::string_view initial = {});
  const std::string& name() const { return name_; }
  explicit operator bool() const { return interp_ != nullptr; }
  // The current text; empty while the variable is unset.
  std::string get() const;
  void set(std::string_view value) const;

 private:
  Interp* interp_ = nullptr;
  std::string name_;
};

// A global Tk variable holding a flag (as check buttons write it: 1 or 0).
class BoolVar {
 public:
  BoolVar() = default;
  explicit BoolVar(Interp& interp, bool initial = false);
  const std::string& name() const { return name_; }
  explicit operator bool() const { return interp_ != nullptr; }
  // Text that is not a Tcl boolean counts as false.
  bool get() const;
  void set(bool value) const;

 private:
  Interp* interp_ = nullptr;
  std::string name_;
};

// C++ functions registered as Tcl commands. The commands belong to this
// object: they are deleted when it goes away, so a binding, trace or timer
// that fires later finds no command (a background error, which Interp
// swallows) instead of a dangling object.
class Callbacks {
 public:
  using Fn = std::function<void(const Args&)>;
  using ResultFn = std::function<std::string(const Args&)>;

  explicit Callbacks(Interp& interp);
  ~Callbacks();
  Callbacks(const Callbacks&) = delete;
  Callbacks& operator=(const Callbacks&) = delete;

  Interp& interp() const { return *interp_; }

  // A command for -command options and the like; the name is one word.
  std::string command(std::function<void()> fn);
  // A command that receives the words Tk appends when it calls it.
  std::string command(Fn fn);
  // A command whose result is fn's return value (e.g. a -validatecommand).
  std::string function(ResultFn fn);
  // Binds sequence on tag (a path name, a class or "all") to fn, which gets
  // the values of the %-fields (e.g. {"%W", "%w", "%h"}) as its arguments.
  // add keeps the bindings already there.
  void bind(std::string_view tag, std::string_view sequence, const std::vector<std::string>& fields,
            Fn fn, bool add = true);
  // Runs fn after every write of the variable.
  void trace_write(const StringVar& variable, std::function<void()> fn);
  void trace_write(const BoolVar& variable, std::function<void()> fn);
  // Runs fn once, ms milliseconds from now; returns the id for cancel_after.
  std::string after(int ms, std::function<void()> fn);
  void cancel_after(const std::string& id);

 private:
  std::string register_command(ResultFn fn, bool once);
  void trace_variable(const std::string& name, std::function<void()> fn);

  Interp* interp_;
  std::weak_ptr<bool> interp_alive_;
  std::shared_ptr<bool> alive_;
  std::set<std::string> names_;
  std::vector<std::pair<std::string, std::string>> traces_;  // variable, command
};

}  // namespace tivorn::tk
