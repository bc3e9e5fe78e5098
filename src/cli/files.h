// Files for the command line: inputs read with a bound, outputs that never
// leave a half-written or a lost file behind, and one-line errors for both.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_writing.h"

namespace foliant::cli {

// A file as the system knows it, whatever name (hard link or symlink) reaches it.
using FileIdentity = os::FileIdentity;

// An input open for reading. Files named on the command line must be regular
// files: opening never blocks (a FIFO with no writer, a terminal), and a FIFO,
// a device or a folder is refused before anything is read from it. Standard
// input is taken as it is.
class InputFile {
 public:
  // "-" is standard input. On failure says why in `error`.
  static std::optional<InputFile> Open(const std::string& path, std::string& error);

  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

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
  InputFile(int descriptor, bool owned) : descriptor_(descriptor), owned_(owned) {}

  int descriptor_ = -1;
  bool owned_ = false;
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

enum class FileMode { kPlain, kExecutable };

// Empty when `path` may be written as an output made from `inputs`; else why
// not: it is one of the inputs by another name, or a folder, a terminal, a
// block device or a socket.
std::string CheckOutputPath(const std::string& path, std::span<const FileIdentity> inputs);

// Writes `bytes` as the file `path`, after CheckOutputPath, as
// os/file_writing.h writes files: a regular file, or a new one, goes to a
// temporary file created exclusively beside it (beside its target when `path`
// is a symlink), then renamed into place once complete, so a failed write
// leaves any old file as it was. A FIFO or a character device (/dev/null) is
// written directly and never replaced.
// Executables get mode 0755; a plain file keeps the mode of the file it
// replaces, or gets 0666 less the umask.
bool WriteOutputFile(const std::string& path,
                     std::span<const uint8_t> bytes,
                     FileMode mode,
                     std::span<const FileIdentity> inputs,
                     std::string& error);

// Writes all the bytes to standard output; on failure says why.
bool WriteStandardOutput(std::span<const uint8_t> bytes, std::string& error);

}  // namespace foliant::cli
