// FIXME: writing out is still to come.
#include "output/write_out.h"

namespace foliant::output {

void WriteOut(screen::ScreenWriter&, const document::DocumentImage&, prompts::InputField&,
              uint8_t&) {}

}  // namespace foliant::output
