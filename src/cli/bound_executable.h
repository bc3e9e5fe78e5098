// The document bound to an executable: this program's own slot, and the copy
// of this program that `pack` writes with a document in its slot (the
// document of another bound executable is read by cli/image_files.h).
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

// A copy of this program with the image file in its slot, and without what
// the loader does not need (debug information, symbol tables).
std::optional<std::vector<uint8_t>> MakeBoundExecutable(std::span<const uint8_t> image_file,
                                                        std::string& error);

// A copy of the Windows viewer with the image file in its slot. The viewer
// must be a PE executable for x86-64 whose slot section lies whole in the
// file, as the Windows build makes it.
std::optional<std::vector<uint8_t>> BindWindowsViewer(std::span<const uint8_t> viewer,
                                                      std::span<const uint8_t> image_file,
                                                      std::string& error);

}  // namespace foliant::cli
