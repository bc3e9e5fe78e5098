// The command line's outputs, which never leave a half-written or a lost file
// behind, with the reason for a failure in a few words for a one-line error.
// (Inputs are read through os/file_reading.h.)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "os/file_reading.h"
#include "os/file_writing.h"

namespace foliant::cli {

using os::FileIdentity;
using os::InputFile;
using os::ReadInputFile;

enum class FileMode { kPlain, kExecutable };

// "-o -": every command writes its output to standard output.
inline constexpr const char* kStandardOutput = "-";

// How an error line names an output: its path, or "standard output".
std::string OutputName(const std::string& path);

// Empty when `path` may be written as an output made from `inputs`; else why
// not: it is one of the inputs by another name, or a folder, a terminal, a
// block device or a socket.
std::string CheckOutputPath(const std::string& path, std::span<const FileIdentity> inputs);

// Writes `bytes` to standard output when `path` is "-". Otherwise writes
// them as the file `path`, after CheckOutputPath, as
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

}  // namespace foliant::cli
