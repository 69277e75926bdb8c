#include "input/win32/win32_listen.h"

#include <optional>
#include <string>
#include <utility>

#include "input/win32/win32_hook.h"
#include "input/win32/win32_listen_keys.h"

namespace tivorn::input::win32 {

namespace {

class KeyboardReader final : public HookReader {
 public:
  explicit KeyboardReader(std::shared_ptr<const KeyboardHandlers> handlers)
      : handlers_(std::move(handlers)) {}

  std::function<void()> read(WPARAM message, LPARAM data) override {
    const bool pressed = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    const bool released = message == WM_KEYUP || message == WM_SYSKEYUP;
    if (!pressed && !released) return {};
    auto reports = describer_.describe(*reinterpret_cast<const KBDLLHOOKSTRUCT*>(data), pressed);
    if (reports.empty()) return {};
    return [handlers = handlers_, reports = std::move(reports)] {
      for (const auto& report : reports) {
        const auto& handler = report.pressed ? handlers->press : handlers->release;
        if (handler) handler(report.key);
      }
    };
  }

 private:
  std::shared_ptr<const KeyboardHandlers> handlers_;
  KeyDescriber describer_;
};

std::optional<std::string> side_button(DWORD mouse_data) {
  switch (HIWORD(mouse_data)) {
    case XBUTTON1: return "button8";
    case XBUTTON2: return "button9";
    default: return std::nullopt;
  }
}

class MouseReader final : public HookReader {
 public:
  explicit MouseReader(std::shared_ptr<const MouseHandlers> handlers) : handlers_(std::move(handlers)) {}

  std::function<void()> read(WPARAM message, LPARAM data) override {
    const auto& mouse = *reinterpret_cast<const MSLLHOOKSTRUCT*>(data);
    const double x = mouse.pt.x;
    const double y = mouse.pt.y;
    switch (message) {
      case WM_MOUSEMOVE:
        return [h = handlers_, x, y] {
          if (h->move) h->move(x, y);
        };
      case WM_LBUTTONDOWN: return click(x, y, "left", true);
      case WM_LBUTTONUP: return click(x, y, "left", false);
      case WM_RBUTTONDOWN: return click(x, y, "right", true);
      case WM_RBUTTONUP: return click(x, y, "right", false);
      case WM_MBUTTONDOWN: return click(x, y, "middle", true);
      case WM_MBUTTONUP: return click(x, y, "middle", false);
      case WM_XBUTTONDOWN: return click(x, y, side_button(mouse.mouseData), true);
      case WM_XBUTTONUP: return click(x, y, side_button(mouse.mouseData), false);
      case WM_MOUSEWHEEL: return scroll(x, y, 0, notches(mouse.mouseData));
      case WM_MOUSEHWHEEL: return scroll(x, y, notches(mouse.mouseData), 0);
      default: return {};
    }
  }

 private:
  // The wheel's delta is the high word, signed: positive is up (vertical)
  // or right (horizontal), as scroll() counts.
  static double notches(DWORD mouse_data) {
    return static_cast<double>(static_cast<short>(HIWORD(mouse_data))) / WHEEL_DELTA;
  }

  std::function<void()> click(double x, double y, std::optional<std::string> button, bool pressed) {
    return [h = handlers_, x, y, button = std::move(button), pressed] {
      if (h->click) h->click(x, y, button, pressed);
    };
  }

  std::function<void()> scroll(double x, double y, double dx, double dy) {
    return [h = handlers_, x, y, dx, dy] {
      if (h->scroll) h->scroll(x, y, dx, dy);
    };
  }

  std::shared_ptr<const MouseHandlers> handlers_;
};

}  // namespace

std::unique_ptr<Listener> make_keyboard_listener(KeyboardHandlers handlers) {
  auto shared = std::make_shared<const KeyboardHandlers>(std::move(handlers));
  return std::make_unique<HookListener>(WH_KEYBOARD_LL, "Tastatur",
                                        [shared] { return std::make_unique<KeyboardReader>(shared); });
}

std::unique_ptr<Listener> make_mouse_listener(MouseHandlers handlers) {
  auto shared = std::make_shared<const MouseHandlers>(std::move(handlers));
  return std::make_unique<HookListener>(WH_MOUSE_LL, "Maus",
                                        [shared] { return std::make_unique<MouseReader>(shared); });
}

}  // namespace tivorn::input::win32
