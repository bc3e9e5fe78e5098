// The process's environment and executable on Windows (process_environment.h),
// in UTF-8 from the system's UTF-16.
#include <string>

#include "os/process_environment.h"
#include "os/windows_api.h"
#include "os/windows_text.h"

namespace foliant::os {

// The environment block holds, besides NAME=value strings, entries of the
// form =C:=C:\folder (the current folder of each drive), which are the
// command interpreter's own and are passed on as they are.
std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) {
    return environment;
  }
  for (const wchar_t* entry = block; *entry != L'\0';) {
    const std::wstring_view text(entry);
    environment.push_back(Utf8FromWide(text));
    entry += text.size() + 1;
  }
  FreeEnvironmentStringsW(block);
  return environment;
}

std::string EnvironmentValue(const char* name) {
  const std::wstring wide_name = WideFromUtf8(name);
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) {
    return "";
  }
  std::wstring value(length, L'\0');
  const DWORD copied = GetEnvironmentVariableW(wide_name.c_str(), value.data(), length);
  value.resize(copied < length ? copied : 0);
  return Utf8FromWide(value);
}

// The console takes UTF-16 from the program, whatever the locale.
bool LocaleUsesUtf8() {
  return true;
}

// Files are written through handles of their own, never through the C
// descriptors' numbers, so a missing standard stream cannot be taken by one.
void OpenClosedStandardStreams() {}

const char* RunningExecutablePath() {
  static const std::string kPath = [] {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length =
          GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
      if (length == 0) {
        return std::string();
      }
      if (length < path.size()) {
        path.resize(length);
        return Utf8FromWide(path);
      }
      path.resize(path.size() * 2);
    }
  }();
  return kPath.c_str();
}

}  // namespace foliant::os
