#include "win_probe.h"

#include <windowsx.h>

#include <cstdlib>
#include <future>
#include <stdexcept>

#include "platform/win32/win32_text.h"

namespace tivorn::wintest {

namespace {

constexpr UINT MARKER_VK = VK_F24;
constexpr UINT TAKE_FOCUS = WM_APP + 1;
const wchar_t* const CLASS_NAME = L"TivornTestProbe";

const char* button_name(int button) {
  switch (button) {
    case 1: return "left";
    case 2: return "middle";
    case 3: return "right";
    default: return "?";
  }
}

void register_class() {
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProcW;  // replaced per window below
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = CLASS_NAME;
    return RegisterClassExW(&wc) != 0;
  }();
  if (!registered) throw std::runtime_error("probe: RegisterClassExW failed");
}

}  // namespace

std::string describe(const ProbeEvent& e) {
  using Kind = ProbeEvent::Kind;
  switch (e.kind) {
    case Kind::button_down:
      return std::string("down ") + button_name(e.button) + " " + std::to_string(e.x) + " " +
             std::to_string(e.y) + " x" + std::to_string(e.clicks);
    case Kind::button_up:
      return std::string("up ") + button_name(e.button) + " " + std::to_string(e.x) + " " +
             std::to_string(e.y);
    case Kind::wheel: return "wheel " + std::to_string(e.delta);
    case Kind::hwheel: return "hwheel " + std::to_string(e.delta);
    case Kind::key_down: return "key_down " + std::to_string(e.vk);
    case Kind::key_up: return "key_up " + std::to_string(e.vk);
    case Kind::character: return "char " + e.text;
  }
  return "?";
}

std::vector<std::string> describe(const std::vector<ProbeEvent>& events) {
  std::vector<std::string> lines;
  for (const auto& e : events) lines.push_back(describe(e));
  return lines;
}

WinProbe::WinProbe(Area area) : area_(area) {
  register_class();
  std::promise<void> ready;
  auto started = ready.get_future();
  thread_ = std::thread([this, &ready] { loop(&ready); });
  started.get();
  if (!window_) {
    thread_.join();
    throw std::runtime_error("probe: CreateWindowExW failed");
  }
}

WinProbe::~WinProbe() {
  if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
  if (thread_.joinable()) thread_.join();
}

void WinProbe::loop(std::promise<void>* ready) {
  window_ = CreateWindowExW(WS_EX_TOPMOST, CLASS_NAME, L"Tivorn probe", WS_POPUP, area_.x, area_.y,
                            area_.width, area_.height, nullptr, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
  if (!window_) {
    ready->set_value();
    return;
  }
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WinProbe::procedure));
  thread_id_ = GetCurrentThreadId();
  ShowWindow(window_, SW_SHOW);
  UpdateWindow(window_);
  SetForegroundWindow(window_);
  SetFocus(window_);
  ready->set_value();
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void WinProbe::take_focus() {
  SendMessageW(window_, TAKE_FOCUS, 0, 0);
}

void WinProbe::add(ProbeEvent event) {
  event.received = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
  }
  changed_.notify_all();
}

void WinProbe::on_button(int button, bool down, LPARAM l) {
  ProbeEvent e;
  e.kind = down ? ProbeEvent::Kind::button_down : ProbeEvent::Kind::button_up;
  e.button = button;
  e.x = GET_X_LPARAM(l);
  e.y = GET_Y_LPARAM(l);
  e.time = static_cast<DWORD>(GetMessageTime());
  if (down) {
    // What a program counts as a double or triple click: the same button
    // again within the double-click time and rectangle.
    const bool continues = clicks_ > 0 && button == last_button_ &&
                           e.time - last_down_time_ <= GetDoubleClickTime() &&
                           std::abs(e.x - last_down_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                           std::abs(e.y - last_down_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
    clicks_ = continues ? clicks_ + 1 : 1;
    last_button_ = button;
    last_down_time_ = e.time;
    last_down_ = POINT{e.x, e.y};
    e.clicks = clicks_;
  }
  add(e);
}

LRESULT CALLBACK WinProbe::procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  auto* self = reinterpret_cast<WinProbe*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!self) return DefWindowProcW(window, message, w, l);
  using Kind = ProbeEvent::Kind;
  switch (message) {
    case TAKE_FOCUS:
      SetForegroundWindow(window);
      SetFocus(window);
      return 0;
    case WM_MOUSEACTIVATE: return MA_ACTIVATE;
    case WM_LBUTTONDOWN: self->on_button(1, true, l); return 0;
    case WM_LBUTTONUP: self->on_button(1, false, l); return 0;
    case WM_MBUTTONDOWN: self->on_button(2, true, l); return 0;
    case WM_MBUTTONUP: self->on_button(2, false, l); return 0;
    case WM_RBUTTONDOWN: self->on_button(3, true, l); return 0;
    case WM_RBUTTONUP: self->on_button(3, false, l); return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      ProbeEvent e;
      e.kind = message == WM_MOUSEWHEEL ? Kind::wheel : Kind::hwheel;
      POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};  // screen coordinates for the wheel
      ScreenToClient(window, &p);
      e.x = p.x;
      e.y = p.y;
      e.delta = GET_WHEEL_DELTA_WPARAM(w);
      e.time = static_cast<DWORD>(GetMessageTime());
      self->add(e);
      return 0;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
      if (w == MARKER_VK) {
        if (!down) {
          {
            std::lock_guard lock(self->mutex_);
            ++self->markers_seen_;
          }
          self->changed_.notify_all();
        }
        return 0;
      }
      ProbeEvent e;
      e.kind = down ? Kind::key_down : Kind::key_up;
      e.vk = static_cast<unsigned>(w);
      e.scan = static_cast<unsigned>((l >> 16) & 0xFF);
      e.extended = ((l >> 24) & 1) != 0;
      e.time = static_cast<DWORD>(GetMessageTime());
      self->add(e);
      return 0;  // no menu mode for Alt or F10
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
      const auto unit = static_cast<char16_t>(w);
      if (unit >= 0xD800 && unit <= 0xDBFF) {
        self->high_surrogate_ = unit;
        return 0;
      }
      std::u16string units;
      if (unit >= 0xDC00 && unit <= 0xDFFF && self->high_surrogate_) units += self->high_surrogate_;
      units += unit;
      self->high_surrogate_ = 0;
      ProbeEvent e;
      e.kind = Kind::character;
      e.text = platform::win32::narrow(units);
      e.time = static_cast<DWORD>(GetMessageTime());
      self->add(e);
      return 0;
    }
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, w, l);
  }
}

std::vector<ProbeEvent> WinProbe::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<ProbeEvent> WinProbe::events_of(std::initializer_list<ProbeEvent::Kind> kinds) const {
  std::vector<ProbeEvent> out;
  for (const auto& e : events())
    for (auto k : kinds)
      if (e.kind == k) out.push_back(e);
  return out;
}

void WinProbe::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

bool WinProbe::wait_until(const std::function<bool(const std::vector<ProbeEvent>&)>& done,
                          std::chrono::milliseconds timeout) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return done(events_); });
}

bool WinProbe::settle() {
  int target = 0;
  {
    std::lock_guard lock(mutex_);
    target = markers_seen_ + 1;
  }
  INPUT keys[2] = {};
  for (int i = 0; i < 2; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = MARKER_VK;
    keys[i].ki.dwFlags = i == 1 ? KEYEVENTF_KEYUP : 0;
  }
  if (SendInput(2, keys, sizeof(INPUT)) != 2) return false;
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return markers_seen_ >= target; });
}

std::vector<unsigned> WinProbe::held_keys() {
  std::vector<unsigned> held;
  for (unsigned vk = 1; vk < 256; ++vk) {
    if (vk == VK_LBUTTON || vk == VK_RBUTTON || vk == VK_MBUTTON || vk == VK_XBUTTON1 ||
        vk == VK_XBUTTON2)
      continue;
    if (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) held.push_back(vk);
  }
  return held;
}

std::vector<unsigned> WinProbe::held_buttons() {
  std::vector<unsigned> held;
  for (unsigned vk : {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON, VK_XBUTTON1, VK_XBUTTON2})
    if (GetAsyncKeyState(static_cast<int>(vk)) & 0x8000) held.push_back(vk);
  return held;
}

}  // namespace tivorn::wintest
