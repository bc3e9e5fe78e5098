/*
 * Turns inotify events on a folder into a yes or no about one file. Start resolves the path once
 * and splits it into the folder to watch and the name to keep; TakeSaves drains the queue and
 * compares names. Elsewhere than on Linux, Start always fails.
 */
#include "os/file_watch.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#endif

#include <cerrno>

namespace foliant::os {

#ifdef __linux__

std::optional<FileWatch> FileWatch::Start(const std::string& path, std::string& error) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) == nullptr) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  const std::string full(resolved);
  // realpath gives an absolute path, so a slash is found: "/a.txt" splits into "/" and "a.txt".
  const std::size_t slash = full.rfind('/');
  const std::string folder = slash == 0 ? std::string("/") : full.substr(0, slash);
  FileWatch watch;
  watch.name_ = full.substr(slash + 1);
  watch.descriptor_ = Descriptor(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!watch.descriptor_.valid() ||
      inotify_add_watch(watch.descriptor_.get(), folder.c_str(),
                        IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return watch;
}

bool FileWatch::TakeSaves() {
  bool saved = false;
  alignas(inotify_event) char buffer[4096];
  // Reads until the queue is empty, so several saves count as one and the descriptor stops being
  // readable.
  for (;;) {
    const ssize_t count = read(descriptor_.get(), buffer, sizeof buffer);
    if (count <= 0) {
      return saved;  // nothing more to read now (EAGAIN), or the watch is gone
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= count;) {
      inotify_event event{};
      std::memcpy(&event, buffer + at, sizeof event);
      const char* name = buffer + at + sizeof event;
      // `len` counts the NUL padding after the name, hence strnlen; it is 0 for events on the
      // folder itself.
      if (event.len > 0 && at + static_cast<ssize_t>(sizeof event + event.len) <= count &&
          name_ == std::string(name, strnlen(name, event.len))) {
        saved = true;
      }
      at += static_cast<ssize_t>(sizeof event + event.len);
    }
  }
}

#else

std::optional<FileWatch> FileWatch::Start(const std::string&, std::string& error) {
  error = "watching a file for saves is not available on this system";
  return std::nullopt;
}

bool FileWatch::TakeSaves() {
  return false;
}

#endif

}  // namespace foliant::os
