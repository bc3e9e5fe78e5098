// Writing to a C descriptor on Windows (os/file_writing.h's WriteSome and
// WriteAll): through its handle, so that the bytes go out exactly as given,
// with no LF made CR LF on the way.
#include <io.h>

#include <cerrno>

#include "os/file_writing.h"
#include "os/windows_api.h"

namespace foliant::os {

namespace {

int ErrnoOf(DWORD code) {
  switch (code) {
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:
      return EPIPE;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

}  // namespace

long WriteSome(int descriptor, std::span<const uint8_t> bytes) {
  const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
  if (handle == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD written = 0;
  const auto count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
  if (!WriteFile(handle, bytes.data(), count, &written, nullptr)) {
    errno = ErrnoOf(GetLastError());
    return -1;
  }
  return static_cast<long>(written);
}

bool WriteAll(int descriptor, std::span<const uint8_t> bytes, int& error_number) {
  while (!bytes.empty()) {
    const long written = WriteSome(descriptor, bytes);
    if (written <= 0) {
      error_number = written < 0 ? errno : EIO;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace foliant::os
