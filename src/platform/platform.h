// What differs between Windows, macOS and Linux outside the input facility:
// folders, files, the window's font and hints, threads and timers, and the
// hotkey listener process. One declaration here, one definition per system
// in src/platform/<system>/ (posix/ serves Linux and macOS alike). The
// configuration folder, config_dir() of config_dir.h, and the start-up step
// at the end of this file are defined there too.
//
// Text is UTF-8 everywhere inside the program; only the Windows files turn
// it into UTF-16 at the system's calls.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tivorn::platform {

// ---- Paths and environment ----

// A path from UTF-8 text and back. std::filesystem takes a plain std::string
// in the ANSI code page on Windows, which cannot hold every file name; the
// char8_t forms are UTF-8 on every system.
inline std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}
inline std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// An environment variable as UTF-8, or nothing when it is unset or empty.
std::optional<std::string> environment(const char* name);

// The user's home folder; empty when the system names none.
std::filesystem::path home_dir();

// Line break of the text files the user's editors expect: CR LF on
// Windows, LF elsewhere.
extern const std::string_view NEWLINE;

// ---- User files (configuration, profiles, macros) ----

// Largest file read_user_file accepts. A configuration or profile is about
// 1 KB, and a macro costs some 120 bytes per event: a recording that drags
// without a break samples 67 moves a second (8 KB/s), so 64 MiB is more
// than two hours of uninterrupted dragging. Anything larger is no file of
// ours, and reading it on the UI thread would freeze the window.
inline constexpr std::uintmax_t MAX_USER_FILE_BYTES = std::uintmax_t{64} << 20;

// The whole content of a regular file of at most max_bytes. A folder, a
// device (/dev/zero), a FIFO or a larger file is refused without waiting
// for it, with a std::runtime_error whose message starts with the path.
std::string read_user_file(const std::filesystem::path& path,
                           std::uintmax_t max_bytes = MAX_USER_FILE_BYTES);

// Replaces the content of path with bytes so that the file holds either the
// old or the new content whatever happens: a new file in the same folder is
// written and flushed to the disk, then renamed over the old one (whose
// permissions it keeps). Where path is a symbolic link, the file it points
// to is replaced and the link stays. On failure the old file is untouched,
// nothing is left behind, and a std::runtime_error names the path and says
// what the system said.
void replace_file(const std::filesystem::path& path, std::string_view bytes);

// ---- The window ----

struct BaseFont {
  std::string family;  // empty: the family of Tk's TkFixedFont
  int size;
};
// The font every text of the window uses.
BaseFont base_font();

// A card on the setup tab that tells where to grant the permissions the
// input facility needs, or nothing on systems that need none.
struct PermissionHint {
  std::string title;
  std::string text;
};
std::optional<PermissionHint> input_permission_hint();

// The parts of the desktop that the position picker covers, one overlay
// window each, in the input facility's screen coordinates: one per display
// on macOS, where a window belongs to a single display while "Displays have
// separate Spaces" is on (the default) and Tk's screen size names only the
// main display; nothing where one overlay over Tk's screen already spans
// every display (X11's root window, Windows' virtual screen).
struct ScreenArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
std::vector<ScreenArea> picker_areas();

// The system permissions that synthesized input and the desktop-wide
// listeners need. Only macOS asks for them ("Bedienungshilfen" to post
// events, "Eingabeüberwachung" to listen); elsewhere both are always there.
struct InputPermissions {
  bool post_events = true;
  bool listen_events = true;
};
// What the system grants this program now; asks nothing.
InputPermissions input_permissions();
// Asks the system for each permission that `missing` marks false; the
// system may show its prompt for it. Returns at once.
void request_input_permissions(const InputPermissions& missing);

// ---- Worker threads ----

// Names the calling thread for debuggers and process listings.
void name_this_thread(const char* name);

// Held by a worker for as long as its run waits in steps of a millisecond:
// without it the system stretches short waits (Linux by its 50 µs timer
// slack, Windows by its 15.6 ms timer tick).
class FineTimer {
 public:
  FineTimer();
  ~FineTimer();
  FineTimer(const FineTimer&) = delete;
  FineTimer& operator=(const FineTimer&) = delete;

 private:
  unsigned long previous_ = 0;
  bool changed_ = false;
};

// ---- The hotkey listener process ----

// Whether the keyboard listener must run in a process of its own (macOS:
// only a main thread may listen, and the window has that one).
bool hotkeys_need_child_process();

// The running program's executable, for starting a fresh instance of it.
std::string own_executable();

// The program's side of a hotkey listener process: a fresh instance of a
// program started as `program marker <channel> <parent>`, whose output
// arrives through a local socket. Nothing is ever sent to the child; the
// program's end closing (when it stops or dies) tells the child to end.
class ListenerProcess {
 public:
  // Fails with a std::runtime_error (German, naming the program).
  ListenerProcess(const std::string& program, std::string_view marker);
  // Ends and reaps the child if that has not happened yet.
  ~ListenerProcess();
  ListenerProcess(const ListenerProcess&) = delete;
  ListenerProcess& operator=(const ListenerProcess&) = delete;

  enum class Output { arrived, quiet, ended };
  // Waits up to timeout_ms for output and appends it to `into`; `ended` once
  // the child has closed its end or reading fails. One reader at a time.
  Output read(std::string& into, int timeout_ms);
  // Writes all of text to the child; false when it can no longer hear it.
  // Any thread, one writer at a time.
  bool send(std::string_view text);
  // Asks the system to end the child, forces it after a grace period, and
  // reaps it. Any thread; a second call, or one after the child ended by
  // itself, only reaps what is left.
  void terminate();

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// The child's side, with the channel number and parent id it was given.
// Ties the child's life to the parent's where the system can; false when
// the parent is gone already (the child then ends at once). Without an id
// there is nothing to check.
bool follow_parent(std::optional<long> parent_id);
// Writes all of text to the channel; false once the program stopped reading.
bool write_to_parent(long channel, std::string_view text);

// The child's watch on its program: calls program_gone once, on a thread of
// its own, when the program's end of the channel has closed (the program
// stopped listening, exited or was killed). Destroying the watch ends and
// joins its thread; program_gone must not destroy the watch.
class ParentWatch {
 public:
  // `received`, when given, gets what the program sends, in pieces as they
  // come, on the watch's thread.
  ParentWatch(long channel, std::function<void()> program_gone,
              std::function<void(std::string_view)> received = {});
  ~ParentWatch();
  ParentWatch(const ParentWatch&) = delete;
  ParentWatch& operator=(const ParentWatch&) = delete;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace tivorn::platform

namespace tivorn {

// Windows: makes the process per-monitor DPI aware before any window exists,
// so that window, picker and input facility all count physical pixels.
// Nothing elsewhere. Called by main only.
void _enable_dpi_awareness();

}  // namespace tivorn
