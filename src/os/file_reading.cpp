/*
 * Opens an input, checks what it is through the open descriptor, and reads it piecemeal or whole.
 * ReadInputFile chains the steps: Open settles the descriptor, identity and size, then ReadToEnd
 * consumes the bytes from the current position. ReadAt uses pread, so it leaves that position
 * alone. A failure returns nullopt with the reason in `error`, which stays untouched on success.
 */
#include "os/file_reading.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace foliant::os {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Copied into a string because a later strerror call may overwrite its buffer.
std::string Reason(int error_number) {
  return std::strerror(error_number);
}

}  // namespace

std::string NotRegularReason(uint32_t mode) {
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

std::optional<InputFile> InputFile::Open(const std::string& path, std::string& error) {
  InputFile file;
  if (path == "-") {
    // Nobody types a document: a terminal here is a command line that forgot
    // its pipe, and reading would wait without a word.
    if (isatty(STDIN_FILENO) != 0) {
      error = "is a terminal; pipe the input in, or name a file";
      return std::nullopt;
    }
    file.descriptor_ = STDIN_FILENO;
  } else {
    // O_NONBLOCK lets a FIFO without a writer open at once, so that the fstat check below can
    // refuse it.
    file.owned_ = Descriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    file.descriptor_ = file.owned_.get();
  }
  // errno is still that of open: closing an empty Descriptor makes no system call.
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
  // A pipe or device passes as standard input, where owned_ is empty; a folder is refused either
  // way.
  if ((file.owned_.valid() && !file.regular_) || S_ISDIR(info.st_mode)) {
    error = NotRegularReason(info.st_mode);
    return std::nullopt;
  }
  file.identity_ = {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
  file.size_ = file.regular_ ? static_cast<uint64_t>(info.st_size) : 0;
  return file;
}

std::optional<std::size_t> InputFile::ReadAt(uint64_t offset,
                                             std::span<uint8_t> bytes,
                                             std::string& error) {
  std::size_t done = 0;
  // pread may return fewer bytes than asked before the end. Asked for 8 at offset 10 and given 5,
  // the next round asks for 3 at 15.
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
    // At most max_bytes are held here, so the request is never empty and a 0 from read means the
    // end. With max_bytes 100000, full reads ask for 65536, then 34465; filling both makes 100001
    // and is refused. max_bytes must be below SIZE_MAX, or the +1 wraps.
    bytes.resize(at + std::min(max_bytes + 1 - at, kReadChunk));
    const ssize_t got = read(descriptor_, bytes.data() + at, bytes.size() - at);
    if (got < 0 && errno == EINTR) {
      // Drops the unfilled tail, so that the retry starts at the same place.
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
  // Set before reading, so the caller has the identity even when ReadToEnd fails.
  if (identity != nullptr) {
    *identity = file->identity();
  }
  return file->ReadToEnd(max_bytes, holder, error);
}

}  // namespace foliant::os
