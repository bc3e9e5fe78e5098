#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace foliant::cli {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
}

// What a file that is not a regular one is, for the error line.
std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) {
    return "is a folder, not a file";
  }
  if (S_ISFIFO(mode)) {
    return "is a FIFO, not a regular file";
  }
  if (S_ISCHR(mode) || S_ISBLK(mode)) {
    return "is a device, not a regular file";
  }
  if (S_ISSOCK(mode)) {
    return "is a socket, not a regular file";
  }
  return "is not a regular file";
}

// A descriptor closed when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  int get() const { return descriptor_; }
  // Closes now and says whether the close succeeded (a late write error shows here).
  bool Close() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

bool WriteAll(int descriptor, std::span<const uint8_t> bytes, std::string& error) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      error = Reason(errno);
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// The folder part of a path ("." for a bare name) and the name in it.
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t NewFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes a new temporary file in the folder of `final_path`, created
// exclusively under an unpredictable name (so no link planted there is
// followed), and renames it over `final_path` once it is complete.
bool ReplaceRegularFile(const std::string& final_path,
                        std::span<const uint8_t> bytes,
                        mode_t mode,
                        std::string& error) {
  std::string temporary = FolderOf(final_path) + "/.foliant-XXXXXX";
  Descriptor out(mkostemp(temporary.data(), O_CLOEXEC));
  if (out.get() < 0) {
    error = Reason(errno);
    return false;
  }
  const bool written = WriteAll(out.get(), bytes, error);
  bool done = written;
  if (done && (fchmod(out.get(), mode) != 0 || fsync(out.get()) != 0)) {
    error = Reason(errno);
    done = false;
  }
  if (!out.Close() && done) {
    error = Reason(errno);
    done = false;
  }
  if (done && rename(temporary.c_str(), final_path.c_str()) != 0) {
    error = Reason(errno);
    done = false;
  }
  if (!done) {
    unlink(temporary.c_str());
  }
  return done;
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

// Where an output goes: nowhere yet (a new file), or the file the name reaches.
struct OutputTarget {
  std::optional<struct stat> existing;
  std::string error;
};

OutputTarget FindOutputTarget(const std::string& path, std::span<const FileIdentity> inputs) {
  OutputTarget target;
  if (path.empty()) {
    target.error = "an empty output name";
    return target;
  }
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) {
    if (errno != ENOENT) {
      target.error = Reason(errno);
    }
    return target;  // a new file, or a dangling link that the new file replaces
  }
  if (std::find(inputs.begin(), inputs.end(), IdentityOf(info)) != inputs.end()) {
    target.error = "is also an input; give another output name";
    return target;
  }
  if (S_ISDIR(info.st_mode) || S_ISBLK(info.st_mode) || S_ISSOCK(info.st_mode)) {
    target.error = KindOf(info.st_mode) + "; give another output name";
    return target;
  }
  target.existing = info;
  return target;
}

// A FIFO or a character device takes the bytes as they are, through an open
// for writing, which can never replace it. A FIFO that nobody reads and a
// terminal (where the bytes would act as controls) are refused.
bool WriteDirectly(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  Descriptor out(open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
  if (out.get() < 0) {
    error = errno == ENXIO ? "is a FIFO that nothing reads" : Reason(errno);
    return false;
  }
  struct stat info {};
  if (fstat(out.get(), &info) != 0) {
    error = Reason(errno);
    return false;
  }
  if (S_ISREG(info.st_mode)) {
    error = "changed while it was written; try again";
    return false;
  }
  if (isatty(out.get()) == 1) {
    error = "is a terminal; give a file name";
    return false;
  }
  const int flags = fcntl(out.get(), F_GETFL);
  if (flags < 0 || fcntl(out.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    error = Reason(errno);
    return false;
  }
  if (!WriteAll(out.get(), bytes, error)) {
    return false;
  }
  if (!out.Close()) {
    error = Reason(errno);
    return false;
  }
  return true;
}

}  // namespace

std::optional<InputFile> InputFile::Open(const std::string& path, std::string& error) {
  InputFile file =
      path == "-"
          ? InputFile(STDIN_FILENO, false)
          : InputFile(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK), true);
  if (file.descriptor_ < 0) {
    error = Reason(errno);
    return std::nullopt;
  }
  struct stat info {};
  if (fstat(file.descriptor_, &info) != 0) {
    error = Reason(errno);
    return std::nullopt;
  }
  file.regular_ = S_ISREG(info.st_mode);
  if (file.owned_ && !file.regular_) {
    error = KindOf(info.st_mode);
    return std::nullopt;
  }
  if (S_ISDIR(info.st_mode)) {
    error = KindOf(info.st_mode);
    return std::nullopt;
  }
  file.identity_ = IdentityOf(info);
  file.size_ = file.regular_ ? static_cast<uint64_t>(info.st_size) : 0;
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      regular_(other.regular_),
      size_(other.size_),
      identity_(other.identity_) {
  other.descriptor_ = -1;
  other.owned_ = false;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (owned_ && descriptor_ >= 0) {
      close(descriptor_);
    }
    descriptor_ = other.descriptor_;
    owned_ = other.owned_;
    regular_ = other.regular_;
    size_ = other.size_;
    identity_ = other.identity_;
    other.descriptor_ = -1;
    other.owned_ = false;
  }
  return *this;
}

InputFile::~InputFile() {
  if (owned_ && descriptor_ >= 0) {
    close(descriptor_);
  }
}

std::optional<std::size_t> InputFile::ReadAt(uint64_t offset,
                                             std::span<uint8_t> bytes,
                                             std::string& error) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(descriptor_, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      error = Reason(errno);
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::optional<std::vector<uint8_t>> InputFile::ReadToEnd(std::size_t max_bytes,
                                                         std::string_view holder,
                                                         std::string& error) {
  std::vector<uint8_t> bytes;
  // The size a regular file claims saves copying; /proc files claim 0 and are read on.
  bytes.reserve(static_cast<std::size_t>(std::min<uint64_t>(size_, max_bytes)) + 1);
  for (;;) {
    const std::size_t at = bytes.size();
    bytes.resize(at + std::min(max_bytes + 1 - at, kReadChunk));
    const ssize_t got = read(descriptor_, bytes.data() + at, bytes.size() - at);
    if (got < 0 && errno == EINTR) {
      bytes.resize(at);
      continue;
    }
    if (got < 0) {
      error = Reason(errno);
      return std::nullopt;
    }
    bytes.resize(at + static_cast<std::size_t>(got));
    if (bytes.size() > max_bytes) {
      error = "larger than " + std::string(holder) + " can be (more than " +
              std::to_string(max_bytes) + " bytes)";
      return std::nullopt;
    }
    if (got == 0) {
      return bytes;
    }
  }
}

std::optional<std::vector<uint8_t>> ReadInputFile(const std::string& path,
                                                  std::size_t max_bytes,
                                                  std::string_view holder,
                                                  std::string& error,
                                                  FileIdentity* identity) {
  std::optional<InputFile> file = InputFile::Open(path, error);
  if (!file) {
    return std::nullopt;
  }
  if (identity != nullptr) {
    *identity = file->identity();
  }
  return file->ReadToEnd(max_bytes, holder, error);
}

std::string CheckOutputPath(const std::string& path, std::span<const FileIdentity> inputs) {
  return FindOutputTarget(path, inputs).error;
}

bool WriteOutputFile(const std::string& path,
                     std::span<const uint8_t> bytes,
                     FileMode mode,
                     std::span<const FileIdentity> inputs,
                     std::string& error) {
  const OutputTarget target = FindOutputTarget(path, inputs);
  if (!target.error.empty()) {
    error = target.error;
    return false;
  }
  if (target.existing && !S_ISREG(target.existing->st_mode)) {
    return WriteDirectly(path, bytes, error);
  }
  const mode_t file_mode = mode == FileMode::kExecutable ? 0755
                           : target.existing             ? target.existing->st_mode & 07777
                                                         : NewFileMode();
  std::string final_path = path;
  struct stat link {};
  if (target.existing && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Through a symlink: the file it leads to is replaced, beside itself,
    // and the link stays. The kernel follows the link (with its protections
    // for shared folders), and the open file names the target.
    Descriptor reached(open(path.c_str(), O_PATH | O_CLOEXEC));
    struct stat info {};
    const std::optional<std::string> resolved =
        reached.get() < 0 ? std::nullopt : PathOfDescriptor(reached.get());
    if (!resolved || fstat(reached.get(), &info) != 0 ||
        IdentityOf(info) != IdentityOf(*target.existing)) {
      error = "cannot find the file its link leads to";
      return false;
    }
    final_path = *resolved;
  }
  return ReplaceRegularFile(final_path, bytes, file_mode, error);
}

bool WriteStandardOutput(std::span<const uint8_t> bytes, std::string& error) {
  return WriteAll(STDOUT_FILENO, bytes, error);
}

}  // namespace foliant::cli
