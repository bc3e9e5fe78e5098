// Reading the files named on the command line: with a bound on what is read,
// never blocking on a FIFO or a terminal, and with the reason for a failure
// in a few words for a one-line error.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/descriptor.h"
#include "os/file_writing.h"

namespace foliant::os {

// An input open for reading. Files named on the command line must be regular
// files: opening never blocks (a FIFO with no writer, a terminal), and a FIFO,
// a device or a folder is refused before anything is read from it. Standard
// input is taken as it is, unless it is a terminal, which is refused.
class InputFile {
 public:
  // "-" is standard input. On failure says why in `error`.
  static std::optional<InputFile> Open(const std::string& path, std::string& error);

  FileIdentity identity() const { return identity_; }
  // The size fstat gave at opening (0 for standard input that is not a file).
  uint64_t size() const { return size_; }
  bool is_regular() const { return regular_; }

  // Reads at most `bytes.size()` bytes at `offset` (regular files only); the
  // count read, fewer at the end of the file.
  std::optional<std::size_t> ReadAt(uint64_t offset, std::span<uint8_t> bytes, std::string& error);

  // Reads from the current position to the end. More than `max_bytes` is
  // refused after reading at most one byte beyond them, so the memory used is
  // bounded whatever the input; `error` then says that the input is larger
  // than `holder` ("a document image") can be.
  std::optional<std::vector<uint8_t>> ReadToEnd(std::size_t max_bytes,
                                                std::string_view holder,
                                                std::string& error);

 private:
  InputFile() = default;

  Descriptor owned_;     // the file opened by its name; standard input is not closed
  int descriptor_ = -1;  // what is read: owned_, or standard input
  bool regular_ = false;
  uint64_t size_ = 0;
  FileIdentity identity_;
};

// Opens and reads a whole input of at most `max_bytes`; `identity`, when
// given, receives the file's identity (for refusing it as an output).
std::optional<std::vector<uint8_t>> ReadInputFile(const std::string& path,
                                                  std::size_t max_bytes,
                                                  std::string_view holder,
                                                  std::string& error,
                                                  FileIdentity* identity = nullptr);

// What a file of this mode (st_mode) that is not a regular one is, for an
// error line: "is a FIFO, not a regular file".
std::string NotRegularReason(uint32_t mode);

}  // namespace foliant::os
