// Runs a viewer on a machine until the program ends or the host stops.
#pragma once

#include <optional>

#include "document/document_image.h"
#include "platform/machine.h"
#include "viewer/viewer.h"

namespace foliant::viewer {

struct RunOutcome {
  bool ended = false;            // the program ended by itself
  std::optional<int> exit_code;  // its code, when it ended
};

RunOutcome RunViewer(platform::Machine& machine,
                     const document::DocumentImage& document,
                     ViewerOptions options = {});

// Runs a viewer the caller keeps, so that its state can be looked at afterwards.
RunOutcome RunViewer(Viewer& viewer);

}  // namespace foliant::viewer
