/*
 * Runs the viewer and turns two exceptions into an outcome; any others pass to the caller.
 */
#include "viewer/run.h"

namespace foliant::viewer {

RunOutcome RunViewer(platform::Machine& machine,
                     const document::DocumentImage& document,
                     ViewerOptions options) {
  Viewer viewer(machine, document, options);
  return RunViewer(viewer);
}

RunOutcome RunViewer(Viewer& viewer) {
  try {
    return RunOutcome{true, viewer.Run()};
  } catch (const platform::ProgramTerminated& end) {
    return RunOutcome{true, end.code};
  } catch (const platform::HostStopped&) {
    // With no code here, ShowOnTerminal falls back to exit status 0.
    return RunOutcome{false, std::nullopt};
  }
}

}  // namespace foliant::viewer
