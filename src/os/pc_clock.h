// The PC's time-of-day count: ticks of the timer at 1193182/65536 a second
// since midnight, 1800B0h of them a day.
#pragma once

#include <cstdint>

#include "platform/machine_types.h"

namespace foliant::os {

inline constexpr int64_t kMicrosecondsPerDay = 86'400'000'000;
using platform::kTicksPerDay;

// The tick count at a time of day.
uint32_t TicksAt(int64_t microseconds_since_midnight);
// The local time of day now, in microseconds since midnight.
int64_t MicrosecondsSinceLocalMidnight();
// The tick count now.
inline uint32_t TicksNow() {
  return TicksAt(MicrosecondsSinceLocalMidnight());
}
// The first time of day at which the count reaches a tick; midnight (the end
// of the day) for a count the day never reaches.
int64_t MicrosecondsAtTick(uint32_t tick);

}  // namespace foliant::os
