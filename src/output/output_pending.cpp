// FIXME: running commands is still to come.
#include "output/run_command.h"

namespace foliant::output {

void RunCommand(screen::ScreenWriter&, const document::DocumentImage&, uint32_t, CommandPolicy) {}

}  // namespace foliant::output
