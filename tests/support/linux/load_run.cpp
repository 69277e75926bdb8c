#include "load_run.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <utility>

#include "environment.h"
#include "gui/app.h"
#include "gui/run.h"
#include "input_backend.h"
#include "polling.h"
#include "quit_request.h"
#include "settings.h"
#include "tk/tk.h"
#include "xprobe.h"

namespace tivorn::test {

namespace {

using Clock = std::chrono::steady_clock;

// The window at the top left; the clicks land on our client to its right.
constexpr const char* WINDOW_GEOMETRY = "660x520+10+10";
const support::XProbe::Area CLICK_AREA{720, 80, 500, 700};

// When the window polled during the run. A poll of a running window always
// compares the elapsed time it shows with the new one (`cget -text` on that
// label), while the pointer is only read after it moved; so an execution
// trace on that label's command notes each poll.
class PollTimes {
 public:
  void note(bool on) {
    std::lock_guard lock(mutex_);
    noting_ = on;
  }
  void polled() {
    std::lock_guard lock(mutex_);
    if (noting_) times_.push_back(Clock::now());
  }
  std::vector<Clock::time_point> times() {
    std::lock_guard lock(mutex_);
    return times_;
  }

 private:
  std::mutex mutex_;
  bool noting_ = false;
  std::vector<Clock::time_point> times_;
};

// What the window shows, copied on the UI thread for the driving thread.
struct Shown {
  std::mutex mutex;
  bool up = false;
  bool running = false;
  std::string count_text;
  std::string fx, fy;
};

// "KLICKS 12.345" → 12345; nothing for any other text.
std::optional<long long> shown_number(const std::string& text) {
  const std::string head = "KLICKS ";
  if (text.rfind(head, 0) != 0) return std::nullopt;
  long long value = 0;
  bool digits = false;
  for (std::size_t i = head.size(); i < text.size(); ++i) {
    if (text[i] == '.') continue;
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
    digits = true;
  }
  if (!digits) return std::nullopt;
  return value;
}

bool xdotool(const std::string& arguments) {
  return std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()) == 0;
}

std::string point_text(int x, int y) { return std::to_string(x) + " " + std::to_string(y); }

// The driving thread: everything a user does during the run. Returns what
// failed, or nothing.
std::string drive(std::chrono::seconds clicking, Shown& shown, support::XProbe& probe,
                  PollTimes& polls, LoadFigures& figures) {
  auto look = [&](auto&& read) {
    std::lock_guard lock(shown.mutex);
    return read(shown);
  };
  auto presses = [&] { return probe.count(support::ProbeEvent::Kind::button_press, 1); };
  if (!wait_until([&] { return look([](Shown& s) { return s.up; }); }))
    return "the window did not come up";

  const int cx = CLICK_AREA.x + static_cast<int>(CLICK_AREA.width) / 2;
  const int cy = CLICK_AREA.y + static_cast<int>(CLICK_AREA.height) / 2;
  if (!xdotool("mousemove " + point_text(cx, cy))) return "xdotool failed";
  // F6 until the clicks come: the first press can come before the keyboard
  // listener records on a slow start.
  bool started = false;
  const auto start_deadline = Clock::now() + SLOW_PROCESS;
  while (!started && Clock::now() < start_deadline) {
    if (!look([](Shown& s) { return s.running; }) && !xdotool("key F6")) return "xdotool failed";
    started = wait_until([&] { return presses() > 0; }, std::chrono::seconds(5));
  }
  if (!started) return "F6 started no clicks";

  // The load: the pointer wanders over our client, and hotkeys that leave
  // the run alone come in between (F7 remembers the pointer in the form,
  // F10 is refused while clicks run).
  polls.note(true);
  const auto began = Clock::now();
  std::mt19937 random(4711);
  std::uniform_int_distribution<int> along_x(CLICK_AREA.x + 10,
                                             CLICK_AREA.x + static_cast<int>(CLICK_AREA.width) - 10);
  std::uniform_int_distribution<int> along_y(CLICK_AREA.y + 10,
                                             CLICK_AREA.y + static_cast<int>(CLICK_AREA.height) - 10);
  for (int round = 0; Clock::now() - began < clicking; ++round) {
    std::string step = "mousemove " + point_text(along_x(random), along_y(random));
    if (round % 10 == 3) step += " key F7";
    if (round % 10 == 8) step += " key F10";
    if (!xdotool(step)) return "xdotool failed";
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (!xdotool("key F6")) return "xdotool failed";
  if (!wait_until([&] { return !look([](Shown& s) { return s.running; }); }))
    return "F6 did not stop the run";
  figures.seconds = std::chrono::duration<double>(Clock::now() - began).count();
  polls.note(false);
  if (!probe.wait_quiet(std::chrono::milliseconds(2000), SLOW_PROCESS))
    return "clicks went on after the stop";
  if (!probe.settle()) return "our client did not settle";
  figures.presses = presses();
  figures.releases = probe.count(support::ProbeEvent::Kind::button_release, 1);

  // The count shown once the finish message has been handled.
  wait_until([&] {
    const auto n = shown_number(look([](Shown& s) { return s.count_text; }));
    return n && *n == static_cast<long long>(figures.presses);
  });
  figures.shown_count = shown_number(look([](Shown& s) { return s.count_text; })).value_or(-1);

  // Still answering: a hotkey after the run changes the form.
  const int px = CLICK_AREA.x + 33, py = CLICK_AREA.y + 44;
  if (!xdotool("mousemove " + point_text(px, py) + " key F7")) return "xdotool failed";
  figures.hotkey_after_load = wait_until([&] {
    return look([&](Shown& s) { return s.fx == std::to_string(px) && s.fy == std::to_string(py); });
  });
  return {};
}

void gap_figures(const std::vector<Clock::time_point>& polls, LoadFigures& figures) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < polls.size(); ++i)
    gaps.push_back(std::chrono::duration<double, std::milli>(polls[i] - polls[i - 1]).count());
  figures.polls = polls.size();
  if (gaps.empty()) return;
  figures.worst_poll_gap_ms = *std::max_element(gaps.begin(), gaps.end());
  std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
  figures.median_poll_gap_ms = gaps[gaps.size() / 2];
}

}  // namespace

LoadFigures run_load(std::chrono::seconds clicking, const std::filesystem::path& config_home) {
  LoadFigures figures;
  ScopedEnvironment home("XDG_CONFIG_HOME", config_home.string());
  AppConfig config;
  config.click.interval_ms = 1;
  config.click.position_mode = "cursor";
  config.click.failsafe = true;
  config.window_geometry = WINDOW_GEOMETRY;
  save_config(config);

  support::XProbe probe(CLICK_AREA, support::XProbe::Focus::leave);
  SystemInputBackend backend(input::system_facility());
  PollTimes polls;
  Shown shown;
  std::unique_ptr<tk::Callbacks> copier;
  std::function<void()> copy_shown;

  RunParts parts;
  // The driver thread closes the window through request_quit().
  std::optional<test::QuitReceiver> receiver;
  parts.on_close = [&receiver](std::function<void()> close) {
    receiver.reset();
    if (close) receiver.emplace(std::move(close));
  };
  parts.make_app = [&](tk::Interp& tk, AppConfig loaded) {
    auto app = std::make_unique<TivornApp>(tk, std::move(loaded), &backend, input::system_facility());
    TivornApp* shown_app = app.get();
    copier = std::make_unique<tk::Callbacks>(tk);
    const std::string time_label = app->stat_time.path();
    const std::string on_time_label = copier->command([&polls, time_label](const tk::Args& words) {
      // words: the command line, then "enter".
      if (!words.empty() && words.front().rfind(time_label + " cget ", 0) == 0) polls.polled();
    });
    tk.call({"trace", "add", "execution", time_label, "enter", on_time_label});
    // A tenth of a second is often enough to follow the window and rare
    // enough not to weigh on the polls being measured.
    copy_shown = [&, shown_app] {
      {
        std::lock_guard lock(shown.mutex);
        shown.up = true;
        shown.running = shown_app->engine->running();
        shown.count_text = shown_app->stat_count.cget("-text");
        shown.fx = shown_app->fx.get();
        shown.fy = shown_app->fy.get();
      }
      copier->after(100, copy_shown);
    };
    copier->after(100, copy_shown);
    return app;
  };

  std::string failure;
  std::atomic<bool> run_returned{false};
  std::thread driver([&] {
    failure = drive(clicking, shown, probe, polls, figures);
    // Closed as a signal would close it, from another thread; the request
    // finds no window while it is still coming up.
    while (!run_returned && !test::request_quit()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  });
  figures.exit_status = run(parts);
  run_returned = true;
  driver.join();
  copier.reset();
  figures.failure = failure;
  gap_figures(polls.times(), figures);
  figures.held_keycodes = support::XProbe::held_keycodes();
  figures.held_buttons = support::XProbe::held_buttons_mask();
  return figures;
}

}  // namespace tivorn::test
