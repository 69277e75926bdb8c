// Desktop-wide listeners over the X RECORD extension.
//
// Each listener owns two X connections: a control connection that creates
// and later disables the record context (and answers keyboard-map lookups),
// and a data connection on which the context is enabled asynchronously.
// RECORD only observes: the recorded events still reach their windows.
//
// After set-up, both connections are used by the listening thread alone, so
// no Display is ever shared between threads. stop() only raises a flag and
// wakes the loop through an eventfd; the loop polls that eventfd next to the
// data connection, so a stop never waits for the next input event.

#include "input/x11/x11_listen.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include "input/x11/x11_listen_keys.h"

namespace tivorn::input::x11 {

namespace {

using Clock = std::chrono::steady_clock;

// How long set-up waits for the server to confirm that recording began.
constexpr auto START_TIMEOUT = std::chrono::seconds(10);
// How long a key release is held back to see whether it belongs to an
// auto-repeat pair (see RecordListener::on_key).
constexpr int REPEAT_PAIR_WAIT_MS = 20;

enum class Kind { keyboard, mouse };

std::string display_name() {
  const char* name = std::getenv("DISPLAY");
  return name && *name ? name : "";
}

// The two connections and the context, set up on the calling thread of
// start()/run() so that failures reach the caller as input::Error.
struct Session {
  Display* control = nullptr;
  Display* data = nullptr;
  XRecordContext context = 0;
  bool enabled = false;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { close(); }

  void close() {
    if (control && context) {
      if (enabled) XRecordDisableContext(control, context);
      XRecordFreeContext(control, context);
      XSync(control, False);
    }
    context = 0;
    enabled = false;
    // The data connection goes first: its pending end-of-data reply has
    // been produced by the disable above.
    if (data) XCloseDisplay(data);
    if (control) XCloseDisplay(control);
    data = nullptr;
    control = nullptr;
  }
};

class RecordListener final : public Listener {
 public:
  RecordListener(Kind kind, KeyboardHandlers keys, MouseHandlers mouse)
      : kind_(kind), keys_(std::move(keys)), mouse_(std::move(mouse)) {
    wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  }

  ~RecordListener() override {
    stop();
    if (wake_fd_ >= 0) ::close(wake_fd_);
  }

  // Set-up runs without lifecycle_: a handler holds Xlib's lock of its
  // connection when it calls stop(), which takes lifecycle_, so lifecycle_
  // is never held around Xlib calls. setting_up_ keeps two set-ups apart.
  void start() override {
    std::lock_guard setup(setting_up_);
    std::thread ended;
    {
      std::unique_lock lock(lifecycle_);
      if (active_ && !stopping_.load()) return;
      // A listening that was asked to stop (perhaps by its own handler)
      // ends first, then a new one begins.
      ended = std::move(thread_);
      if (!ended.joinable()) ended_.wait(lock, [this] { return !active_; });
    }
    if (ended.joinable()) ended.join();
    std::shared_ptr<Session> session = open_session();
    std::lock_guard lock(lifecycle_);
    begin_locked();
    thread_ = std::thread([this, session]() mutable {
      listen(*session);
      session.reset();
      finish();
    });
  }

  void run() override {
    std::unique_ptr<Session> session;
    {
      std::lock_guard setup(setting_up_);
      std::thread ended;
      {
        std::unique_lock lock(lifecycle_);
        if (active_ && !stopping_.load()) throw Error("Der Listener läuft bereits.");
        ended = std::move(thread_);
        if (!ended.joinable()) ended_.wait(lock, [this] { return !active_; });
      }
      if (ended.joinable()) ended.join();
      session = open_session();
      std::lock_guard lock(lifecycle_);
      begin_locked();
      loop_thread_ = std::this_thread::get_id();
    }
    listen(*session);
    session.reset();
    finish();
  }

  void stop() override {
    std::thread worker;
    {
      std::unique_lock lock(lifecycle_);
      stopping_.store(true);
      wake();
      if (!active_ && !thread_.joinable()) return;
      if (std::this_thread::get_id() == loop_thread_) return;  // from a handler
      if (thread_.joinable()) {
        worker = std::move(thread_);
      } else {
        // run() on another thread: wait until its loop has let go.
        ended_.wait(lock, [this] { return !active_; });
        return;
      }
    }
    worker.join();
  }

 private:
  std::unique_ptr<Session> open_session() {
    if (wake_fd_ < 0) throw Error("Der Listener kann kein eventfd anlegen.");
    auto session = std::make_unique<Session>();
    const std::string name = display_name();
    session->control = XOpenDisplay(nullptr);
    if (!session->control)
      throw Error(name.empty() ? "Kein X-Display: DISPLAY ist nicht gesetzt."
                               : "X-Display " + name + " ist nicht erreichbar.");
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(session->control, &major, &minor))
      throw Error("Der X-Server bietet die RECORD-Erweiterung nicht an; "
                  "globale Tastatur- und Mausereignisse lassen sich nicht beobachten.");
    session->data = XOpenDisplay(DisplayString(session->control));
    if (!session->data) throw Error("Zweite Verbindung zum X-Display fehlgeschlagen.");

    XRecordRange* range = XRecordAllocRange();
    if (!range) throw Error("RECORD: kein Speicher für den Ereignisbereich.");
    if (kind_ == Kind::keyboard) {
      range->device_events.first = KeyPress;
      range->device_events.last = KeyRelease;
    } else {
      range->device_events.first = ButtonPress;
      range->device_events.last = MotionNotify;
    }
    XRecordClientSpec clients = XRecordAllClients;
    session->context = XRecordCreateContext(session->control, 0, &clients, 1, &range, 1);
    XFree(range);
    if (!session->context) throw Error("RECORD: der Aufnahmekontext ließ sich nicht anlegen.");
    // The data connection refers to the context by id: the server must
    // know it before the enable request arrives on the other connection.
    XSync(session->control, False);

    if (kind_ == Kind::keyboard) {
      // Keeps the keyboard map used for lookups current when the layout changes.
      XkbSelectEvents(session->control, XkbUseCoreKbd, XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                      XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
    }

    started_ = false;
    lookup_ = session->control;
    if (!XRecordEnableContextAsync(session->data, session->context, &RecordListener::on_record,
                                   reinterpret_cast<XPointer>(this)))
      throw Error("RECORD: die Aufnahme ließ sich nicht starten.");
    session->enabled = true;

    // Returning only once the server records makes start() a clear line:
    // every input after it is observed.
    const auto deadline = Clock::now() + START_TIMEOUT;
    pollfd fd{ConnectionNumber(session->data), POLLIN, 0};
    XFlush(session->data);
    while (!started_) {
      XRecordProcessReplies(session->data);
      if (started_) break;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) throw Error("RECORD: der X-Server hat die Aufnahme nicht bestätigt.");
      if (poll(&fd, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
        throw Error("RECORD: Warten auf den X-Server fehlgeschlagen.");
    }
    return session;
  }

  void begin_locked() {
    stopping_.store(false);
    drain_wake();
    active_ = true;
    pending_release_.reset();
  }

  void finish() {
    {
      std::lock_guard lock(lifecycle_);
      active_ = false;
      loop_thread_ = {};
    }
    ended_.notify_all();
  }

  void wake() {
    if (wake_fd_ < 0) return;
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write(wake_fd_, &one, sizeof one);
  }

  void drain_wake() {
    std::uint64_t count = 0;
    while (wake_fd_ >= 0 && ::read(wake_fd_, &count, sizeof count) > 0) {
    }
  }

  void listen(Session& session) {
    {
      std::lock_guard lock(lifecycle_);
      loop_thread_ = std::this_thread::get_id();
    }
    pollfd fds[3] = {
        {ConnectionNumber(session.data), POLLIN, 0},
        {wake_fd_, POLLIN, 0},
        {ConnectionNumber(session.control), POLLIN, 0},
    };
    const nfds_t count = kind_ == Kind::keyboard ? 3 : 2;
    while (!stopping_.load()) {
      // Replies already buffered by Xlib do not make the socket readable.
      XRecordProcessReplies(session.data);
      if (kind_ == Kind::keyboard) refresh_keyboard_map(session.control);
      if (stopping_.load()) break;
      const int timeout = pending_release_ ? REPEAT_PAIR_WAIT_MS : -1;
      const int ready = poll(fds, count, timeout);
      if (ready < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (ready == 0) flush_pending_release();
      if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) break;
    }
    pending_release_.reset();
    lookup_ = nullptr;
    session.close();
  }

  // Xlib applies keyboard-map changes when it reads the notify events.
  static void refresh_keyboard_map(Display* control) {
    while (XPending(control) > 0) {
      XEvent event;
      XNextEvent(control, &event);
      XkbEvent& xkb = reinterpret_cast<XkbEvent&>(event);
      if (xkb.any.xkb_type == XkbMapNotify) XkbRefreshKeyboardMapping(&xkb.map);
    }
  }

  static void on_record(XPointer closure, XRecordInterceptData* data) {
    auto* self = reinterpret_cast<RecordListener*>(closure);
    if (data->category == XRecordStartOfData) {
      self->started_ = true;
    } else if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent) &&
               !self->stopping_.load()) {
      xEvent event;
      std::memcpy(&event, data->data, sizeof event);
      self->dispatch(event);
    }
    XRecordFreeData(data);
  }

  void dispatch(const xEvent& event) {
    const int type = event.u.u.type & 0x7F;
    const auto& where = event.u.keyButtonPointer;
    switch (type) {
      case KeyPress:
      case KeyRelease:
        on_key(type == KeyPress, event.u.u.detail, where.state, where.time);
        break;
      case ButtonPress:
      case ButtonRelease:
        on_button(type == ButtonPress, event.u.u.detail, where.rootX, where.rootY);
        break;
      case MotionNotify:
        call([&] {
          if (mouse_.move) mouse_.move(where.rootX, where.rootY);
        });
        break;
      default:
        break;
    }
  }

  // The server repeats a held key as a release and a press with the same
  // time stamp. Passing such a pair on would make every repeat look like a
  // new key stroke, so a release waits briefly for its partner: a matching
  // press turns the pair into one repeated press.
  void on_key(bool pressed, unsigned keycode, unsigned state, std::uint32_t time) {
    if (!pressed) {
      flush_pending_release();
      pending_release_ = PendingRelease{keycode, state, time};
      return;
    }
    if (pending_release_ && pending_release_->keycode == keycode && pending_release_->time == time) {
      pending_release_.reset();
    } else {
      flush_pending_release();
    }
    const KeyEvent key = describe_key(lookup_, keycode, state);
    call([&] {
      if (keys_.press) keys_.press(key);
    });
  }

  void flush_pending_release() {
    if (!pending_release_) return;
    const PendingRelease release = *pending_release_;
    pending_release_.reset();
    const KeyEvent key = describe_key(lookup_, release.keycode, release.state);
    call([&] {
      if (keys_.release) keys_.release(key);
    });
  }

  void on_button(bool pressed, unsigned button, double x, double y) {
    if (button >= 4 && button <= 7) {
      // A wheel step is a press and a release of one of these buttons; the
      // press stands for the step.
      if (!pressed) return;
      const double dx = button == 6 ? -1 : button == 7 ? 1 : 0;
      const double dy = button == 4 ? 1 : button == 5 ? -1 : 0;
      call([&] {
        if (mouse_.scroll) mouse_.scroll(x, y, dx, dy);
      });
      return;
    }
    std::optional<std::string> name;
    switch (button) {
      case 1: name = "left"; break;
      case 2: name = "middle"; break;
      case 3: name = "right"; break;
      default: name = "button" + std::to_string(button); break;
    }
    call([&] {
      if (mouse_.click) mouse_.click(x, y, name, pressed);
    });
  }

  // A handler's failure must not end the listening thread, and with it the
  // process: it costs that one event.
  template <class F>
  void call(F&& f) {
    if (stopping_.load()) return;
    try {
      f();
    } catch (...) {
    }
  }

  struct PendingRelease {
    unsigned keycode;
    unsigned state;
    std::uint32_t time;
  };

  const Kind kind_;
  const KeyboardHandlers keys_;
  const MouseHandlers mouse_;
  int wake_fd_ = -1;

  std::mutex setting_up_;
  std::mutex lifecycle_;  // guards active_, thread_, loop_thread_
  std::condition_variable ended_;
  bool active_ = false;
  std::thread thread_;
  std::thread::id loop_thread_;
  std::atomic<bool> stopping_{false};

  // Used by the thread that owns the session only.
  bool started_ = false;
  Display* lookup_ = nullptr;
  std::optional<PendingRelease> pending_release_;
};

}  // namespace

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers) {
  return std::make_unique<RecordListener>(Kind::keyboard, std::move(handlers), MouseHandlers{});
}

std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers) {
  return std::make_unique<RecordListener>(Kind::mouse, KeyboardHandlers{}, std::move(handlers));
}

}  // namespace tivorn::input::x11
