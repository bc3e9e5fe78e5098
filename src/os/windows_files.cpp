#include "os/windows_files.h"

#include <random>

#include "cp437/cp437.h"
#include "os/windows_api.h"
#include "os/windows_text.h"

namespace foliant::os {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// How many unpredictable names are tried for a temporary file before the
// folder is taken to refuse new files for another reason.
constexpr int kTemporaryNameTries = 100;

// A DOS file name as the wide name of the file system: ASCII as it is, and
// every byte from 80h on as the glyph code page 437 shows for it.
std::wstring WideFromDosName(const std::string& name) {
  std::string utf8;
  for (const char byte : name) {
    const auto code = static_cast<uint8_t>(byte);
    if (code < 0x80) {
      utf8.push_back(byte);
    } else {
      cp437::AppendCp437AsUtf8(utf8, code);
    }
  }
  return WideFromUtf8(utf8);
}

// A handle that closes itself.
class OwnedHandle {
 public:
  explicit OwnedHandle(HANDLE handle) : handle_(handle) {}
  ~OwnedHandle() {
    if (valid()) {
      CloseHandle(handle_);
    }
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

// Opens a name to look at what it is, without the right to read or write it
// (a folder too, and through any links).
HANDLE OpenForLooking(const std::wstring& name) {
  return CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// The path of the file a handle stands for, as the system reached it
// (through any links); empty when it cannot say.
std::wstring FinalPathOf(HANDLE handle) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) {
      return {};
    }
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

std::wstring FullPathOf(const std::wstring& name) {
  const DWORD length = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (length == 0) {
    return name;
  }
  std::wstring path(length, L'\0');
  const DWORD written = GetFullPathNameW(name.c_str(), length, path.data(), nullptr);
  path.resize(written < length ? written : 0);
  return path.empty() ? name : path;
}

std::wstring RandomSuffix(std::mt19937& random) {
  constexpr std::wstring_view kLetters =
      L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  std::wstring suffix;
  for (int i = 0; i < 6; ++i) {
    suffix.push_back(kLetters[pick(random)]);
  }
  return suffix;
}

}  // namespace

WindowsFiles::WindowsFiles(const std::vector<KeptFile>& kept) {
  for (const KeptFile& file : kept) {
    if (file.path.empty()) {
      continue;
    }
    const OwnedHandle handle(OpenForLooking(WideFromUtf8(file.path)));
    BY_HANDLE_FILE_INFORMATION info{};
    if (handle.valid() && GetFileInformationByHandle(handle.get(), &info)) {
      kept_.push_back({{info.dwVolumeSerialNumber,
                        (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow},
                       file.what});
    }
  }
}

// Writes never ended leave no temporary file behind.
WindowsFiles::~WindowsFiles() {
  for (auto& [handle, writing] : open_) {
    Abandon(writing);
  }
}

int WindowsFiles::Fail(const std::string& reason) {
  error_ = reason;
  return -1;
}

int WindowsFiles::FailWithSystemError(uint32_t code) {
  return Fail(SystemErrorText(code));
}

int WindowsFiles::Create(const std::string& name) {
  const std::wstring wide = WideFromDosName(name);
  if (wide.empty()) {
    return FailWithSystemError(ERROR_FILE_NOT_FOUND);
  }
  const OwnedHandle look(OpenForLooking(wide));
  if (!look.valid()) {
    const DWORD code = GetLastError();
    if (code != ERROR_FILE_NOT_FOUND) {
      return FailWithSystemError(code);
    }
    // A name that the system knows but cannot follow is a link to nothing.
    if (GetFileAttributesW(wide.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return Fail("it is a link to a file that does not exist");
    }
    return Replace(FullPathOf(wide), false);
  }
  const DWORD type = GetFileType(look.get());
  if (type != FILE_TYPE_DISK) {
    return OpenDirectly(wide);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(look.get(), &info)) {
    return FailWithSystemError(GetLastError());
  }
  const Identity identity{info.dwVolumeSerialNumber,
                          (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  for (const Kept& kept : kept_) {
    if (kept.identity == identity) {
      return Fail("it is " + kept.what);
    }
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    return Fail("it is a folder");
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return FailWithSystemError(ERROR_ACCESS_DENIED);
  }
  const std::wstring target = FinalPathOf(look.get());
  if (target.empty()) {
    return FailWithSystemError(GetLastError());
  }
  // The replacement would pass over a file that is not to be written: it is
  // refused as an open for writing would be (and that open changes nothing).
  if (const OwnedHandle probe(CreateFileW(target.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      !probe.valid()) {
    return FailWithSystemError(GetLastError());
  }
  return Replace(target, true);
}

// A new file beside the target, under a name nobody can choose in advance,
// created exclusively. The old name in it says what it is to whoever finds
// one left by a crash.
int WindowsFiles::Replace(const std::wstring& target, bool exists) {
  const std::size_t separator = target.find_last_of(L"\\/");
  const std::wstring folder = separator == std::wstring::npos ? L"." : target.substr(0, separator);
  const std::wstring name = separator == std::wstring::npos ? target : target.substr(separator + 1);
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    std::wstring temporary = folder + L"\\." + name + L".foliant-" + RandomSuffix(random);
    HANDLE handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) {
        continue;
      }
      return FailWithSystemError(code);
    }
    const int number = next_handle_++;
    open_.emplace(number, Writing{handle, std::move(temporary), target, exists, false});
    return number;
  }
  return FailWithSystemError(ERROR_FILE_EXISTS);
}

// A device or a pipe takes the bytes as they come; the console never does.
int WindowsFiles::OpenDirectly(const std::wstring& name) {
  HANDLE handle =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    handle = CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return FailWithSystemError(GetLastError());
  }
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    CloseHandle(handle);
    return Fail("it is the console");
  }
  const int number = next_handle_++;
  open_.emplace(number, Writing{handle, L"", L"", false, false});
  return number;
}

long WindowsFiles::Write(int handle, std::span<const uint8_t> bytes) {
  const auto found = open_.find(handle);
  if (found == open_.end()) {
    FailWithSystemError(ERROR_INVALID_HANDLE);
    return -1;
  }
  DWORD written = 0;
  const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
  if (!WriteFile(found->second.handle, bytes.data(), count, &written, nullptr)) {
    FailWithSystemError(GetLastError());
    found->second.failed = true;
    return -1;
  }
  if (written == 0 && count > 0) {
    Fail("nothing more could be written");
    found->second.failed = true;
  }
  return static_cast<long>(written);
}

bool WindowsFiles::Close(int handle) {
  const auto found = open_.find(handle);
  if (found == open_.end()) {
    FailWithSystemError(ERROR_INVALID_HANDLE);
    return false;
  }
  Writing writing = std::move(found->second);
  open_.erase(found);
  if (writing.temporary.empty()) {
    const bool closed = CloseHandle(writing.handle) != 0;
    if (!closed) {
      FailWithSystemError(GetLastError());
    }
    return closed && !writing.failed;
  }
  // The first failure gives the reason, and nothing after it replaces the
  // old file.
  if (writing.failed) {
    Abandon(writing);
    return false;
  }
  return Commit(writing);
}

// The new file reaches the disk, then takes the old one's place: ReplaceFileW
// keeps the old file's attributes, permissions and creation time.
bool WindowsFiles::Commit(Writing& writing) {
  DWORD code = ERROR_SUCCESS;
  if (!FlushFileBuffers(writing.handle)) {
    code = GetLastError();
  }
  if (!CloseHandle(writing.handle) && code == ERROR_SUCCESS) {
    code = GetLastError();
  }
  writing.handle = nullptr;
  if (code == ERROR_SUCCESS) {
    const bool placed =
        writing.replaces ? ReplaceFileW(writing.target.c_str(), writing.temporary.c_str(), nullptr,
                                        REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                         : MoveFileExW(writing.temporary.c_str(), writing.target.c_str(),
                                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!placed) {
      code = GetLastError();
    }
  }
  if (code != ERROR_SUCCESS) {
    DeleteFileW(writing.temporary.c_str());
    FailWithSystemError(code);
    return false;
  }
  return true;
}

void WindowsFiles::Abandon(Writing& writing) {
  if (writing.handle != nullptr) {
    CloseHandle(writing.handle);
    writing.handle = nullptr;
  }
  if (!writing.temporary.empty()) {
    DeleteFileW(writing.temporary.c_str());
  }
}

}  // namespace foliant::os
