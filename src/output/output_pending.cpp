// FIXME: writing out and running commands are still to come.
#include "output/run_command.h"
#include "output/write_out.h"

namespace foliant::output {

void WriteOut(screen::ScreenWriter&, const document::DocumentImage&, prompts::InputField&,
              uint8_t&) {}

void RunCommand(screen::ScreenWriter&, const document::DocumentImage&, uint32_t, CommandPolicy) {}

}  // namespace foliant::output
