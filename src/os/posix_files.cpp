#include "os/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace foliant::os {

namespace {

// The folder a path names its file in ("." for a bare name), and the name.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path of a regular file with every symbolic link resolved, so that the
// file replaced is the link's target and the link itself stays.
std::optional<std::string> ResolvedPath(const std::string& path) {
  const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr),
                                                             &std::free);
  if (!resolved) {
    return std::nullopt;
  }
  return std::string(resolved.get());
}

// The permissions a new file gets from the process's mask, as open() would
// give them.
mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

PosixFiles::PosixFiles(const std::vector<KeptFile>& kept) {
  for (const KeptFile& file : kept) {
    struct stat info {};
    if (!file.path.empty() && stat(file.path.c_str(), &info) == 0) {
      kept_.push_back(
          {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), file.what});
    }
  }
}

// Writes never ended leave no temporary file behind.
PosixFiles::~PosixFiles() {
  for (const auto& [descriptor, replacement] : replacements_) {
    close(descriptor);
    unlink(replacement.temporary.c_str());
  }
}

// Notes the reason and returns what a failed open returns.
int PosixFiles::Fail(const std::string& reason) {
  error_ = reason;
  return -1;
}

int PosixFiles::Fail(int error_number) {
  return Fail(std::strerror(error_number));
}

int PosixFiles::Create(const std::string& path) {
  if (path.empty()) {
    return Fail(ENOENT);
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    const int error_number = errno;
    struct stat link {};
    if (error_number != ENOENT) {
      return Fail(error_number);
    }
    if (lstat(path.c_str(), &link) == 0) {
      return Fail("it is a link to a file that does not exist");
    }
    return CreateReplacement(path, std::nullopt);
  }
  for (const Identity& identity : kept_) {
    if (identity.device == static_cast<uint64_t>(info.st_dev) &&
        identity.inode == static_cast<uint64_t>(info.st_ino)) {
      return Fail("it is " + identity.what);
    }
  }
  if (S_ISDIR(info.st_mode)) {
    return Fail(EISDIR);
  }
  if (S_ISREG(info.st_mode)) {
    const std::optional<std::string> target = ResolvedPath(path);
    if (!target) {
      return Fail(errno);
    }
    // The rename would pass over a file that is not to be written (a
    // read-only one): it is refused as an open for writing would be.
    if (faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0) {
      return Fail(errno);
    }
    return CreateReplacement(*target, Existing{info.st_mode & 07777, info.st_uid, info.st_gid});
  }
  return OpenDirectly(path, S_ISFIFO(info.st_mode));
}

// The temporary file is created in the target's folder (a rename does not
// cross file systems), exclusively, readable only by the owner until it
// takes the old file's permissions.
int PosixFiles::CreateReplacement(const std::string& target,
                                  const std::optional<Existing>& existing) {
  std::string name = NameOf(target);
  if (name.size() > NAME_MAX - 16) {
    name.clear();
  }
  std::string temporary = FolderOf(target) + "/." + name + ".foliant-XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    return Fail(errno);
  }
  if (existing) {
    // Root replacing another user's file gives it back to that user; anyone
    // else keeps the new file as their own. The permissions go on after the
    // owner, whose change may clear the set-id bits.
    if (fchown(descriptor, existing->owner, existing->group) != 0) {
      errno = 0;
    }
  }
  if (fchmod(descriptor, existing ? existing->mode : NewFileMode()) != 0) {
    const int error_number = errno;
    close(descriptor);
    unlink(temporary.c_str());
    return Fail(error_number);
  }
  replacements_[descriptor] = Replacement{std::move(temporary), target, false};
  return descriptor;
}

// A device or FIFO takes the bytes as they come. It is opened without
// waiting, so that a FIFO nobody reads fails at once instead of holding the
// viewer; the writes then wait as usual.
int PosixFiles::OpenDirectly(const std::string& path, bool fifo) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (descriptor < 0 && errno == ENXIO && fifo) {
    return Fail("no program is reading it");
  }
  if (descriptor < 0) {
    return Fail(errno);
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
    // The name changed between the look and the open: try again another time.
    close(descriptor);
    return Fail("it changed while it was opened");
  }
  if (isatty(descriptor) == 1) {
    close(descriptor);
    return Fail("it is a terminal");
  }
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error_number = errno;
    close(descriptor);
    return Fail(error_number);
  }
  return descriptor;
}

long PosixFiles::Write(int handle, std::span<const uint8_t> bytes) {
  for (;;) {
    const ssize_t count = write(handle, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count < 0 || (count == 0 && !bytes.empty())) {
      Fail(count < 0 ? std::strerror(errno) : "nothing more could be written");
      if (const auto replacement = replacements_.find(handle); replacement != replacements_.end()) {
        replacement->second.failed = true;
      }
    }
    return static_cast<long>(count);
  }
}

// Some file systems report a full disk only when the data is flushed, so
// the new file is synced and closed before it replaces the old one.
bool PosixFiles::Close(int handle) {
  const auto found = replacements_.find(handle);
  if (found == replacements_.end()) {
    if (handle >= 0 && close(handle) != 0 && errno != EINTR) {
      Fail(errno);
      return false;
    }
    return true;
  }
  const Replacement replacement = found->second;
  replacements_.erase(found);
  // The first failure gives the reason, and nothing after it replaces the
  // old file. A file system without syncs for files says EINVAL.
  bool done = !replacement.failed;
  if (done && fsync(handle) != 0 && errno != EINVAL) {
    Fail(errno);
    done = false;
  }
  if (close(handle) != 0 && errno != EINTR && done) {
    Fail(errno);
    done = false;
  }
  if (done && rename(replacement.temporary.c_str(), replacement.target.c_str()) != 0) {
    Fail(errno);
    done = false;
  }
  if (!done) {
    unlink(replacement.temporary.c_str());
  }
  return done;
}

}  // namespace foliant::os
