// Running a command that the document names, on a blank blue screen.
#pragma once

#include <cstdint>

#include "document/document_image.h"
#include "screen/screen_writer.h"

namespace foliant::output {

enum class CommandPolicy : uint8_t { kRun, kRefuse };

// Runs the braced command at `position` (the byte after the X letter), then
// waits for a key. The caller goes back to the top of the document afterwards.
void RunCommand(screen::ScreenWriter& screen, const document::DocumentImage& document,
                uint32_t position, CommandPolicy policy);

}  // namespace foliant::output
