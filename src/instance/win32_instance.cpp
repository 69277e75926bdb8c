// One instance per Windows session, through a named mutex in the session's
// namespace: Windows closes the handle when the process ends, crashed or
// not, so the claim can never outlive its process. A later start finds the
// running instance's main window by Tk's window class and its title and
// brings it to the front itself; the running instance has nothing to do.
#include <windows.h>

#include "instance/instance.h"

namespace tivorn {

namespace {

constexpr const wchar_t* MUTEX_NAME = L"Local\\Tivorn-Instance";
// Tk's class for top-level windows and the title the window sets.
constexpr const wchar_t* WINDOW_CLASS = L"TkTopLevel";
constexpr const wchar_t* WINDOW_TITLE = L"Tivorn";

class NoClaim : public InstanceClaim {};

class MutexClaim : public InstanceClaim {
 public:
  explicit MutexClaim(HANDLE mutex) : mutex_(mutex) {}
  ~MutexClaim() override { CloseHandle(mutex_); }
  MutexClaim(const MutexClaim&) = delete;
  MutexClaim& operator=(const MutexClaim&) = delete;

 private:
  HANDLE mutex_;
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

}  // namespace tivorn
