// The local time of day, which the PC's tick count follows (the arithmetic
// of the count is the machine's, in platform/pc_time.h).
#pragma once

#include <cstdint>

namespace foliant::os {

// The local time of day now, in microseconds since midnight.
int64_t MicrosecondsSinceLocalMidnight();

}  // namespace foliant::os
