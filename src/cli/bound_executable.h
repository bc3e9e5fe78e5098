// The executable that `pack` writes: a copy of the viewer of the target it is
// asked for, with the document in its slot. The viewers lie in lib/foliant
// beside the folder of the foliant program, where both the build and the
// package put them (build/lib/foliant for build/src/foliant,
// /usr/lib/foliant for /usr/bin/foliant).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "document/targets.h"

namespace foliant::cli {

// The viewer file of a target; none, with one line that names what is
// missing where, when it is not there.
std::optional<std::string> FindViewer(const document::Target& target, std::string& error);

// A copy of the viewer with the image file in its slot, and without what the
// loader does not need (debug information, symbol tables). The viewer must
// be an executable of the target's format and machine type, with an empty
// slot where its loader maps it.
std::optional<std::vector<uint8_t>> MakeBoundExecutable(std::span<const uint8_t> image_file,
                                                        const document::Target& target,
                                                        const std::string& viewer_path,
                                                        std::string& error);

}  // namespace foliant::cli
