// One instance per Windows session, through a named mutex in the session's
// namespace: Windows closes the handle when the process ends, crashed or
// not, so the claim can never outlive its process. A later start finds the
// running instance's main window by Tk's window class and its title and
// brings it to the front itself.
//
// Commands ("tivorn.exe --toggle") go to a message-only window of the
// running instance, made on the Tk thread, as WM_COPYDATA holding the
// command's word. Tcl's notifier dispatches the messages of every window of
// its thread, so the word arrives on the Tk thread.
#include <windows.h>

#include <chrono>
#include <thread>

#include "instance/instance.h"

namespace tivorn {

namespace {

constexpr const wchar_t* MUTEX_NAME = L"Local\\Tivorn-Instance";
// Tk's class for top-level windows and the title the window sets.
constexpr const wchar_t* WINDOW_CLASS = L"TkTopLevel";
constexpr const wchar_t* WINDOW_TITLE = L"Tivorn";
// The class of the command window; message-only windows of this class are
// found by class alone.
constexpr const wchar_t* COMMAND_CLASS = L"TivornCommands";
// Marks a WM_COPYDATA as a command of ours ("TIVC").
constexpr ULONG_PTR COMMAND_TAG = 0x54495643;
// Longer than any command; a longer block is not one of ours.
constexpr DWORD MAX_COMMAND_BYTES = 32;
// An instance that holds the mutex makes its command window at once; a
// command that comes in the moment between waits this long for it.
constexpr auto WINDOW_WAIT = std::chrono::seconds(5);
// The running instance answers between two Tk events; one that does not
// answer in this time is hung.
constexpr UINT SEND_TIMEOUT_MS = 10000;

class NoClaim : public InstanceClaim {};

class MutexClaim : public InstanceClaim {
 public:
  explicit MutexClaim(HANDLE mutex) : mutex_(mutex) {
    const HINSTANCE module = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &MutexClaim::window_proc;
    window_class.hInstance = module;
    window_class.lpszClassName = COMMAND_CLASS;
    // Already registered by an earlier claim of this process: that serves.
    RegisterClassExW(&window_class);
    // No window means no commands; the claim itself still holds.
    window_ = CreateWindowExW(0, COMMAND_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                              nullptr);
    if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~MutexClaim() override {
    if (window_) DestroyWindow(window_);
    CloseHandle(mutex_);
  }
  MutexClaim(const MutexClaim&) = delete;
  MutexClaim& operator=(const MutexClaim&) = delete;

 private:
  static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_COPYDATA) {
      auto* self = reinterpret_cast<MutexClaim*>(GetWindowLongPtrW(window, GWLP_USERDATA));
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
      // Any program of the session can send this; receive() checks the word.
      if (!self || !data || data->dwData != COMMAND_TAG || !data->lpData ||
          data->cbData > MAX_COMMAND_BYTES)
        return FALSE;
      self->receive(std::string_view(static_cast<const char*>(data->lpData), data->cbData));
      return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
  }

  HANDLE mutex_;
  HWND window_ = nullptr;
};

void raise_running_window() {
  HWND window = FindWindowW(WINDOW_CLASS, WINDOW_TITLE);
  // The running instance may not have shown its window yet; it will.
  if (!window) return;
  ShowWindow(window, IsIconic(window) ? SW_RESTORE : SW_SHOW);
  // Allowed: the process the user just started owns the foreground.
  SetForegroundWindow(window);
}

}  // namespace

std::unique_ptr<InstanceClaim> claim_instance(tk::Interp&) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, MUTEX_NAME);
  if (!mutex) return std::make_unique<NoClaim>();
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    raise_running_window();
    return nullptr;
  }
  return std::make_unique<MutexClaim>(mutex);
}

bool send_to_instance(std::string_view command) {
  if (command.empty() || command.size() > MAX_COMMAND_BYTES) return false;
  // Without the mutex no instance runs, and none is waited for.
  HANDLE mutex = OpenMutexW(SYNCHRONIZE, FALSE, MUTEX_NAME);
  if (!mutex) return false;
  CloseHandle(mutex);
  const auto deadline = std::chrono::steady_clock::now() + WINDOW_WAIT;
  HWND window = nullptr;
  while (!(window = FindWindowExW(HWND_MESSAGE, nullptr, COMMAND_CLASS, nullptr))) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  COPYDATASTRUCT data{};
  data.dwData = COMMAND_TAG;
  data.cbData = static_cast<DWORD>(command.size());
  data.lpData = const_cast<char*>(command.data());
  DWORD_PTR accepted = FALSE;
  const LRESULT answered =
      SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                          SMTO_ABORTIFHUNG | SMTO_BLOCK, SEND_TIMEOUT_MS, &accepted);
  return answered != 0 && accepted == TRUE;
}

}  // namespace tivorn
