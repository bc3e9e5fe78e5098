// The files a write-out of the viewer never replaces, on every system.
#include "os/process_environment.h"
#include "show/show_on_terminal.h"

namespace foliant::show {

std::vector<os::KeptFile> KeptFiles(const std::string& image_path) {
  std::vector<os::KeptFile> kept;
  if (!image_path.empty()) {
    kept.push_back({image_path, "the document being shown"});
  }
  kept.push_back({os::RunningExecutablePath(), "the running program"});
  return kept;
}

}  // namespace foliant::show
