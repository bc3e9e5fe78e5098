#include "os/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace foliant::os {

namespace {

// Only regular files and devices such as /dev/null take the document: a name
// that is a folder fails like a name that cannot be created, and so does a
// terminal, which would take the document's bytes as control sequences.
// Names are opened without waiting, so a FIFO that nobody reads fails at once
// instead of holding the viewer; the writes then wait as usual.
int Checked(int descriptor) {
  if (descriptor < 0) {
    return -1;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || isatty(descriptor) == 1) {
    close(descriptor);
    return -1;
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    close(descriptor);
    return -1;
  }
  return descriptor;
}

}  // namespace

int PosixCreateFile(const std::string& path) {
  if (path.empty()) {
    return -1;
  }
  return Checked(
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
}

int PosixOpenFile(const std::string& path) {
  if (path.empty()) {
    return -1;
  }
  return Checked(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
}

long PosixWrite(int descriptor, std::span<const uint8_t> bytes) {
  for (;;) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    return static_cast<long>(count);
  }
}

void PosixClose(int descriptor) {
  if (descriptor >= 0) {
    close(descriptor);
  }
}

}  // namespace foliant::os
