/*
 * Reads inputs under a size bound and writes outputs either through a replacement file or straight
 * into a device or FIFO. Failures come back as a short reason in an error string, to which callers
 * add the file name. The identity taken from fstat at opening is what links the two halves: a
 * caller collects the identities of its inputs and hands them to the output functions, which
 * refuse a path that reaches one of those files. Output paths are looked up and judged in one
 * helper, used both for the early check and for the write itself.
 */
#include "cli/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foliant::cli {

namespace {

// The most that one read call asks for, so the buffer grows in steps of 65536 bytes and not at
// once to the limit.
constexpr std::size_t kReadChunk = 64 * 1024;

std::string Reason(int error_number) {
  return std::strerror(error_number);
}

// Device and inode together identify a file, so two hard links, or a symlink and its target,
// compare equal.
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
  // A negative descriptor means that the open failed or that Close has already run; both leave
  // nothing to close.
  ~Descriptor() {
    if (descriptor_ >= 0) {
      close(descriptor_);
    }
  }
  int get() const { return descriptor_; }
  // Closes now and says whether the close succeeded (a late write error shows here).
  bool Close() {
    // The member is cleared before the close, so the destructor cannot close the same number again
    // after it may have been given to another file.
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return close(descriptor) == 0;
  }

 private:
  int descriptor_;
};

std::string ReasonOf(const os::WriteError& error) {
  switch (error.fault) {
    case os::WriteFault::kSystem:
      return Reason(error.error_number);
    case os::WriteFault::kChanged:
      return "changed while it was written; try again";
    case os::WriteFault::kTerminal:
      return "is a terminal; give a file name";
    case os::WriteFault::kLinkLost:
      return "cannot find the file its link leads to";
  }
  // Reached only when the fault holds none of the four values above; a general input/output error
  // is reported then.
  return Reason(EIO);
}

// Where an output goes: nowhere yet (a new file, or a dangling link that the
// new file replaces), or the file the name reaches.
struct OutputTarget {
  os::OutputTarget found;
  std::string error;
};

// An empty error means that the path may be written, whether or not a file exists there. The
// lookup result is returned along with it, so that the writer can choose its method without a
// second lookup.
OutputTarget FindOutputTarget(const std::string& path, std::span<const FileIdentity> inputs) {
  OutputTarget target;
  if (path.empty()) {
    target.error = "an empty output name";
    return target;
  }
  target.found = os::LookUpOutput(path);
  const os::OutputTarget& found = target.found;
  if (found.error_number != 0) {
    target.error = Reason(found.error_number);
  } else if (!found.exists()) {
    // Nothing exists to compare with the inputs or to classify, so the checks below are skipped.
    return target;
  } else if (std::find(inputs.begin(), inputs.end(), found.identity) != inputs.end()) {
    // The comparison is by identity and not by name: with input a.txt, an output b.txt that is a
    // hard link to it is refused too.
    target.error = "is also an input; give another output name";
  } else if (found.kind == os::OutputKind::kFolder || found.kind == os::OutputKind::kBlockDevice ||
             found.kind == os::OutputKind::kSocket) {
    target.error = KindOf(found.mode) + "; give another output name";
  }
  return target;
}

// A FIFO or a character device takes the bytes as they are, through an open
// for writing, which can never replace it. A FIFO that nobody reads and a
// terminal (where the bytes would act as controls) are refused.
bool WriteDirectly(const std::string& path, std::span<const uint8_t> bytes, std::string& error) {
  os::WriteError fault;
  Descriptor out(os::OpenDirectOutput(path, fault));
  // A non-blocking open for writing fails with ENXIO on a FIFO without a reader, so that error
  // gets its own wording in place of the system's.
  if (out.get() < 0) {
    error = fault.fault == os::WriteFault::kSystem && fault.error_number == ENXIO
                ? "is a FIFO that nothing reads"
                : ReasonOf(fault);
    return false;
  }
  int error_number = 0;
  if (!os::WriteAll(out.get(), bytes, error_number)) {
    error = Reason(error_number);
    return false;
  }
  // The close is explicit because the destructor drops its result, and an error that shows only at
  // closing would go unreported.
  if (!out.Close()) {
    error = Reason(errno);
    return false;
  }
  return true;
}

}  // namespace

// Opens first and examines the open descriptor afterwards, so the kind, size and identity belong
// to the very file that is read, even if the name is changed meanwhile. On each failing return the
// destructor closes an owned descriptor.
std::optional<InputFile> InputFile::Open(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps the open from waiting for a FIFO's writer, and O_NOCTTY keeps a terminal from
  // becoming the controlling one. Standard input is marked as not owned, so descriptor 0 stays
  // open when the object goes.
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
  // A folder can be opened read-only without an error, so it is caught here and not by the open.
  if (file.owned_ && !file.regular_) {
    error = KindOf(info.st_mode);
    return std::nullopt;
  }
  // Only standard input can still be a folder here; pipes and terminals are accepted from it.
  if (S_ISDIR(info.st_mode)) {
    error = KindOf(info.st_mode);
    return std::nullopt;
  }
  file.identity_ = IdentityOf(info);
  // Only a regular file's st_size is used; a pipe on standard input is recorded as size 0.
  file.size_ = file.regular_ ? static_cast<uint64_t>(info.st_size) : 0;
  return file;
}

InputFile::InputFile(InputFile&& other) noexcept
    : descriptor_(other.descriptor_),
      owned_(other.owned_),
      regular_(other.regular_),
      size_(other.size_),
      identity_(other.identity_) {
  // Ownership passes with the descriptor; otherwise both destructors would close the same number.
  other.descriptor_ = -1;
  other.owned_ = false;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    // The descriptor held so far is released first, since the assignment overwrites the only
    // record of it.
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

// Uses pread, which leaves the file position alone, so calls may come in any order and do not
// disturb ReadToEnd. It loops because one call may give fewer bytes than asked; only an end of
// file makes the count short.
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
    // One byte beyond the limit is requested to tell a full input from an oversized one. With
    // max_bytes 100000 the requests are at most 65536 and then 34465 bytes, 100001 in all. Since
    // the size never exceeds max_bytes at this point, at least one byte is requested, and a result
    // of 0 does mean the end.
    bytes.resize(at + std::min(max_bytes + 1 - at, kReadChunk));
    const ssize_t got = read(descriptor_, bytes.data() + at, bytes.size() - at);
    if (got < 0 && errno == EINTR) {
      // Drops the room added for the interrupted read; the next pass would otherwise append after
      // bytes that were never read.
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
  // The path is looked up again even if the caller has checked it, since it may have changed while
  // the output was being made.
  const OutputTarget target = FindOutputTarget(path, inputs);
  if (!target.error.empty()) {
    error = target.error;
    return false;
  }
  const os::OutputTarget& found = target.found;
  if (found.exists() && found.kind != os::OutputKind::kRegular) {
    return WriteDirectly(path, bytes, error);
  }
  // An executable gets 0755 whatever it replaces. For a plain file the mask drops the file type
  // bits: a mode of 0100640 becomes 0640.
  const uint32_t permissions = mode == FileMode::kExecutable ? 0755
                               : found.exists()              ? found.mode & 07777
                                                             : os::NewFileMode();
  os::WriteError fault;
  std::optional<os::ReplacementFile> file =
      os::ReplacementFile::Start(path, found, {permissions, false}, fault);
  if (!file) {
    error = ReasonOf(fault);
    return false;
  }
  int error_number = 0;
  if (!os::WriteAll(file->descriptor(), bytes, error_number)) {
    error = Reason(error_number);
    return false;
  }
  // Until this succeeds the old file is still in place, so the returns above leave it untouched.
  if (!file->Commit(fault)) {
    error = ReasonOf(fault);
    return false;
  }
  return true;
}

// Writes to the descriptor itself, past stdio's buffer: text printed earlier with printf must be
// flushed first if it is to come out before these bytes.
bool WriteStandardOutput(std::span<const uint8_t> bytes, std::string& error) {
  int error_number = 0;
  if (!os::WriteAll(STDOUT_FILENO, bytes, error_number)) {
    error = Reason(error_number);
    return false;
  }
  return true;
}

}  // namespace foliant::cli
