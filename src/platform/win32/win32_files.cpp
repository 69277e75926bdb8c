// Environment, home folder and the user's files on Windows. Every path goes
// to the system as UTF-16 (std::filesystem::path holds it so already).
#include <windows.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/config_dir.h"
#include "platform/platform.h"
#include "platform/win32/win32_text.h"

namespace tivorn::platform {

const std::string_view NEWLINE = "\r\n";

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, DWORD error) {
  throw std::runtime_error(path_to_utf8(path) + ": " + win32::system_message(error));
}

std::runtime_error too_large(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  return std::runtime_error(path_to_utf8(path) + ": zu groß (mehr als " +
                            std::to_string(max_bytes >> 20) + " MiB)");
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() { close(); }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  void close() {
    if (valid()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// The file a symbolic link or junction ends at; the path itself for any
// other file, and for a link whose target is missing.
std::filesystem::path resolve_links(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
    return path;
  Handle file(CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.valid()) return path;
  std::wstring final_path(MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                           static_cast<DWORD>(final_path.size()), 0);
  if (length >= final_path.size()) {
    final_path.resize(length + 1);
    length = GetFinalPathNameByHandleW(file.get(), final_path.data(),
                                       static_cast<DWORD>(final_path.size()), 0);
  }
  if (length == 0 || length >= final_path.size()) return path;
  final_path.resize(length);
  return std::filesystem::path(final_path);
}

}  // namespace

std::optional<std::string> environment(const char* name) {
  const std::wstring wide_name = win32::widen(name);
  DWORD size = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (size == 0) return std::nullopt;
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
  if (size == 0 || size >= value.size()) return std::nullopt;
  value.resize(size);
  return win32::narrow(value);
}

std::filesystem::path home_dir() {
  if (auto profile = environment("USERPROFILE")) return path_from_utf8(*profile);
  auto drive = environment("HOMEDRIVE");
  auto path = environment("HOMEPATH");
  if (drive && path) return path_from_utf8(*drive + *path);
  return {};
}

std::string read_user_file(const std::filesystem::path& path, std::uintmax_t max_bytes) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::runtime_error(path_to_utf8(path) + ": ist ein Ordner");
  Handle file(CreateFileW(path.c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) fail(path, GetLastError());
  // Consoles, pipes and devices (CON, NUL, \\.\pipe\…) are no files of ours.
  if (GetFileType(file.get()) != FILE_TYPE_DISK)
    throw std::runtime_error(path_to_utf8(path) +
                             ": keine gewöhnliche Datei (Gerät, Pipe oder Konsole)");
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) fail(path, GetLastError());
  if (size.QuadPart < 0 || static_cast<std::uintmax_t>(size.QuadPart) > max_bytes)
    throw too_large(path, max_bytes);

  std::string text;
  text.reserve(static_cast<std::size_t>(size.QuadPart));
  char buffer[65536];
  while (true) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) fail(path, GetLastError());
    if (n == 0) break;
    text.append(buffer, n);
    if (text.size() > max_bytes) throw too_large(path, max_bytes);
  }
  return text;
}

void replace_file(const std::filesystem::path& path, std::string_view bytes) {
  const std::filesystem::path target = resolve_links(path);
  const std::filesystem::path folder =
      target.has_parent_path() ? target.parent_path() : std::filesystem::path(L".");
  const DWORD attributes = GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    throw std::runtime_error(path_to_utf8(path) + ": keine gewöhnliche Datei");

  static std::atomic<unsigned> serial{0};
  std::filesystem::path temp;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; created == INVALID_HANDLE_VALUE; ++attempt) {
    temp = folder / (L"." + target.filename().wstring() + L".tmp-" +
                     std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(serial++));
    created = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_EXISTS || attempt > 100) fail(path, error);
    }
  }
  Handle file(created);
  const auto give_up = [&](DWORD error) {
    file.close();
    DeleteFileW(temp.c_str());
    fail(path, error);
  };

  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file.get(), bytes.data(), chunk, &written, nullptr)) give_up(GetLastError());
    bytes.remove_prefix(written);
  }
  if (!FlushFileBuffers(file.get())) give_up(GetLastError());
  file.close();
  // The renamed file keeps the access rights it inherited from the folder,
  // which are the old file's too unless someone set them by hand; a
  // read-only old file makes the move fail and stays as it is.
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp.c_str());
    fail(path, error);
  }
}

}  // namespace tivorn::platform

namespace tivorn {

std::filesystem::path config_dir() {
  const auto appdata = platform::environment("APPDATA");
  return (appdata ? platform::path_from_utf8(*appdata) : platform::home_dir()) / "Tivorn";
}

}  // namespace tivorn
