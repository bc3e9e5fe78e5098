#include "viewer/run.h"

namespace foliant::viewer {

RunOutcome RunViewer(platform::Machine& machine, const document::DocumentImage& document,
                     ViewerOptions options) {
  try {
    Viewer viewer(machine, document, options);
    viewer.Run();
  } catch (const platform::ProgramTerminated& end) {
    return RunOutcome{true, end.code};
  } catch (const platform::HostStopped&) {
    return RunOutcome{false, std::nullopt};
  }
}

}  // namespace foliant::viewer
