// The document bound to an executable: this program's own slot, the image of
// an image file or of a bound executable, and the copy of this program that
// `pack` writes with a document in its slot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/files.h"

namespace foliant::cli {

// This program's document slot, as the kernel mapped it (no file is read).
std::span<const uint8_t> ThisProgramsSlot();

// The image file's bytes in a file that is either a document image or a
// bound executable. It reads with a bound: an image file whole, of an
// executable only its headers and its document slot. On failure, says why
// in `error`.
// `identity`, when given, receives the file's identity.
std::optional<std::vector<uint8_t>> ReadDocumentFile(const std::string& path,
                                                     std::string& error,
                                                     FileIdentity* identity = nullptr);

// A copy of this program with the image file in its slot, and without what
// the loader does not need (debug information, symbol tables).
std::optional<std::vector<uint8_t>> MakeBoundExecutable(std::span<const uint8_t> image_file,
                                                        std::string& error);

}  // namespace foliant::cli
