// FIXME: running commands is still to come; until then nothing starts.
#include "platform/child_process.h"

namespace foliant::platform {

ExecOutcome RunChildOnTerminal(const std::string&, const std::vector<std::string>&) {
  return ExecOutcome::kNotStarted;
}

ExecOutcome RunChildCapturing(const std::string&, const std::vector<std::string>&, ConsoleSink&) {
  return ExecOutcome::kNotStarted;
}

}  // namespace foliant::platform
