// The PC's time-of-day count read from the system's local time of day (the
// arithmetic of the count is the machine's, in platform/pc_time.h).
#pragma once

#include <cstdint>

#include "platform/pc_time.h"

namespace foliant::os {

using platform::kMicrosecondsPerDay;
using platform::kTicksPerDay;
using platform::MicrosecondsAtTick;
using platform::TicksAt;

// The local time of day now, in microseconds since midnight.
int64_t MicrosecondsSinceLocalMidnight();
// The tick count now.
inline uint32_t TicksNow() {
  return TicksAt(MicrosecondsSinceLocalMidnight());
}

}  // namespace foliant::os
