#include "os/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/sigpipe_block.h"

namespace foliant::os {

PosixFiles::PosixFiles(const std::vector<KeptFile>& kept) {
  for (const KeptFile& file : kept) {
    struct stat info {};
    if (!file.path.empty() && stat(file.path.c_str(), &info) == 0) {
      kept_.push_back(
          {{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)}, file.what});
    }
  }
}

// Writes never ended leave no temporary file behind: each replacement
// removes its own.
PosixFiles::~PosixFiles() = default;

// Notes the reason and returns what a failed open returns.
int PosixFiles::Fail(const std::string& reason) {
  error_ = reason;
  return -1;
}

int PosixFiles::Fail(int error_number) {
  return Fail(std::strerror(error_number));
}

int PosixFiles::Fail(const WriteError& error) {
  switch (error.fault) {
    case WriteFault::kSystem:
      return Fail(error.error_number);
    case WriteFault::kTerminal:
      return Fail("it is a terminal");
    case WriteFault::kChanged:
    case WriteFault::kLinkLost:
      // The name changed between the look and the open: try again another time.
      return Fail("it changed while it was opened");
  }
  return Fail(EIO);
}

int PosixFiles::Create(const std::string& path) {
  if (path.empty()) {
    return Fail(ENOENT);
  }
  const OutputTarget target = LookUpOutput(path);
  if (target.error_number != 0) {
    return Fail(target.error_number);
  }
  if (target.kind == OutputKind::kDanglingLink) {
    return Fail("it is a link to a file that does not exist");
  }
  if (target.kind == OutputKind::kNew) {
    return CreateReplacement(path, target);
  }
  for (const Identity& identity : kept_) {
    if (identity.file == target.identity) {
      return Fail("it is " + identity.what);
    }
  }
  if (target.kind == OutputKind::kFolder) {
    return Fail(EISDIR);
  }
  if (target.kind == OutputKind::kRegular) {
    // The rename would pass over a file that is not to be written (a
    // read-only one): it is refused as an open for writing would be.
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
      return Fail(errno);
    }
    return CreateReplacement(path, target);
  }
  return OpenDirectly(path, target.kind == OutputKind::kFifo);
}

// A new file, or a regular file replaced with its old permissions (and, for
// root replacing another user's file, its owner).
int PosixFiles::CreateReplacement(const std::string& path, const OutputTarget& target) {
  const ReplacementMode mode{target.exists() ? target.mode & 07777 : NewFileMode(), true};
  WriteError error;
  std::optional<ReplacementFile> file = ReplacementFile::Start(path, target, mode, error);
  if (!file) {
    return Fail(error);
  }
  const int descriptor = file->descriptor();
  replacements_.emplace(descriptor, Replacement{std::move(*file), false});
  return descriptor;
}

// A device or FIFO takes the bytes as they come. It is opened without
// waiting, so that a FIFO nobody reads fails at once instead of holding the
// viewer; the writes then wait as usual.
int PosixFiles::OpenDirectly(const std::string& path, bool fifo) {
  WriteError error;
  const int descriptor = OpenDirectOutput(path, error);
  if (descriptor < 0 && error.fault == WriteFault::kSystem && error.error_number == ENXIO && fifo) {
    return Fail("no program is reading it");
  }
  return descriptor < 0 ? Fail(error) : descriptor;
}

// A FIFO whose reader has gone fails the write (EPIPE) with its reason on
// the status row, instead of ending the viewer by SIGPIPE.
long PosixFiles::Write(int handle, std::span<const uint8_t> bytes) {
  const SigpipeBlock no_sigpipe;
  const long count = WriteSome(handle, bytes);
  if (count < 0 || (count == 0 && !bytes.empty())) {
    Fail(count < 0 ? std::strerror(errno) : "nothing more could be written");
    if (const auto replacement = replacements_.find(handle); replacement != replacements_.end()) {
      replacement->second.failed = true;
    }
  }
  return count;
}

bool PosixFiles::Close(int handle) {
  const auto found = replacements_.find(handle);
  if (found == replacements_.end()) {
    if (handle >= 0 && close(handle) != 0 && errno != EINTR) {
      Fail(errno);
      return false;
    }
    return true;
  }
  Replacement replacement = std::move(found->second);
  replacements_.erase(found);
  // The first failure gives the reason, and nothing after it replaces the
  // old file; the replacement removes its temporary file as it goes.
  if (replacement.failed) {
    return false;
  }
  WriteError error;
  if (!replacement.file.Commit(error)) {
    Fail(error);
    return false;
  }
  return true;
}

}  // namespace foliant::os
