// Whole-file reads and writes for the command line, with one-line errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace foliant::cli {

// Reads a file ("-" is standard input); on failure says why in `error`.
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& error);

enum class FileMode { kPlain, kExecutable };

// Writes the bytes to a file beside the target and renames it into place, so
// that a failed write leaves no half-written file behind.
bool WriteWholeFile(const std::string& path,
                    const std::vector<uint8_t>& bytes,
                    FileMode mode,
                    std::string& error);

}  // namespace foliant::cli
