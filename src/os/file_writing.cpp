#include "os/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>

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

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

OutputKind KindOf(mode_t mode) {
  if (S_ISREG(mode)) {
    return OutputKind::kRegular;
  }
  if (S_ISDIR(mode)) {
    return OutputKind::kFolder;
  }
  if (S_ISFIFO(mode)) {
    return OutputKind::kFifo;
  }
  if (S_ISCHR(mode)) {
    return OutputKind::kCharacterDevice;
  }
  return S_ISBLK(mode) ? OutputKind::kBlockDevice : OutputKind::kSocket;
}

// The path of the file an O_PATH descriptor stands for, as the kernel
// reached it (through any symlinks, with the kernel's own protections).
std::optional<std::string> PathOfDescriptor(int descriptor) {
  const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
  std::array<char, 4096> target{};
  const ssize_t length = readlink(link.c_str(), target.data(), target.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
    return std::nullopt;
  }
  return std::string(target.data(), static_cast<std::size_t>(length));
}

// The name the new file takes: `path` itself, or through a symlink the file
// it leads to, so that the link stays. The kernel follows the link (with its
// protections for shared folders), and the open file names the target.
std::optional<std::string> ReplacedPath(const std::string& path, const OutputTarget& target) {
  struct stat link {};
  if (target.kind != OutputKind::kRegular || lstat(path.c_str(), &link) != 0 ||
      !S_ISLNK(link.st_mode)) {
    return path;
  }
  const int reached = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (reached < 0) {
    return std::nullopt;
  }
  struct stat info {};
  std::optional<std::string> resolved = PathOfDescriptor(reached);
  if (resolved && (fstat(reached, &info) != 0 || IdentityOf(info) != target.identity)) {
    resolved.reset();
  }
  close(reached);
  return resolved;
}

WriteError SystemError(int error_number) {
  return {WriteFault::kSystem, error_number};
}

}  // namespace

OutputTarget LookUpOutput(const std::string& path) {
  OutputTarget target;
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    const int error_number = errno;
    struct stat link {};
    if (error_number != ENOENT) {
      target.error_number = error_number;
    } else if (lstat(path.c_str(), &link) == 0) {
      target.kind = OutputKind::kDanglingLink;
    }
    return target;
  }
  target.kind = KindOf(info.st_mode);
  target.identity = IdentityOf(info);
  target.mode = info.st_mode;
  target.owner = info.st_uid;
  target.group = info.st_gid;
  return target;
}

uint32_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

long WriteSome(int descriptor, std::span<const uint8_t> bytes) {
  for (;;) {
    const ssize_t count = write(descriptor, bytes.data(), bytes.size());
    if (count >= 0 || errno != EINTR) {
      return static_cast<long>(count);
    }
  }
}

bool WriteAll(int descriptor, std::span<const uint8_t> bytes, int& error_number) {
  while (!bytes.empty()) {
    const long written = WriteSome(descriptor, bytes);
    if (written < 0) {
      error_number = errno;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

int OpenDirectOutput(const std::string& path, WriteError& error) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (descriptor < 0) {
    error = SystemError(errno);
    return -1;
  }
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode) || S_ISREG(info.st_mode)) {
    // The name changed between the look and the open.
    error = {WriteFault::kChanged, 0};
  } else if (isatty(descriptor) == 1) {
    error = {WriteFault::kTerminal, 0};
  } else if (const int flags = fcntl(descriptor, F_GETFL);
             flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = SystemError(errno);
  } else {
    return descriptor;
  }
  close(descriptor);
  return -1;
}

std::optional<ReplacementFile> ReplacementFile::Start(const std::string& path,
                                                      const OutputTarget& target,
                                                      ReplacementMode mode,
                                                      WriteError& error) {
  const std::optional<std::string> final_path = ReplacedPath(path, target);
  if (!final_path) {
    error = {WriteFault::kLinkLost, 0};
    return std::nullopt;
  }
  // The old name in the temporary one says what it is to whoever finds one
  // left by a crash; a name too long for that leaves it out.
  std::string name = NameOf(*final_path);
  if (name.size() > NAME_MAX - 16) {
    name.clear();
  }
  std::string temporary = FolderOf(*final_path) + "/." + name + ".foliant-XXXXXX";
  const int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
  if (descriptor < 0) {
    error = SystemError(errno);
    return std::nullopt;
  }
  // Only a file that was there has an owner to keep.
  mode.keep_owner = mode.keep_owner && target.exists();
  ReplacementFile file(descriptor, std::move(temporary), *final_path, mode);
  file.owner_ = target.owner;
  file.group_ = target.group;
  return file;
}

ReplacementFile::ReplacementFile(ReplacementFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      temporary_(std::move(other.temporary_)),
      target_(std::move(other.target_)),
      mode_(other.mode_),
      owner_(other.owner_),
      group_(other.group_) {}

ReplacementFile& ReplacementFile::operator=(ReplacementFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    descriptor_ = std::exchange(other.descriptor_, -1);
    temporary_ = std::move(other.temporary_);
    target_ = std::move(other.target_);
    mode_ = other.mode_;
    owner_ = other.owner_;
    group_ = other.group_;
  }
  return *this;
}

ReplacementFile::~ReplacementFile() {
  Abandon();
}

void ReplacementFile::Abandon() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    unlink(temporary_.c_str());
    descriptor_ = -1;
  }
}

bool ReplacementFile::Commit(WriteError& error) {
  // The owner goes on before the permissions, since a change of owner may
  // clear the set-id bits. A file system without syncs for files says EINVAL.
  if (mode_.keep_owner && fchown(descriptor_, owner_, group_) != 0) {
    errno = 0;
  }
  int error_number = 0;
  if (fchmod(descriptor_, mode_.permissions) != 0 || (fsync(descriptor_) != 0 && errno != EINVAL)) {
    error_number = errno;
  }
  const int descriptor = std::exchange(descriptor_, -1);
  if (close(descriptor) != 0 && errno != EINTR && error_number == 0) {
    error_number = errno;
  }
  if (error_number == 0 && rename(temporary_.c_str(), target_.c_str()) != 0) {
    error_number = errno;
  }
  if (error_number != 0) {
    unlink(temporary_.c_str());
    error = SystemError(error_number);
    return false;
  }
  return true;
}

}  // namespace foliant::os
