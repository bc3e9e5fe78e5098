// The PC's time-of-day count: ticks of the timer at 1193182/65536 a second
// since midnight (kTicksPerDay of them a day). Pure arithmetic, for every
// host that reads a real clock.
#pragma once

#include <cstdint>

#include "platform/machine_types.h"

namespace foliant::platform {

inline constexpr int64_t kMicrosecondsPerDay = 86'400'000'000;

// The tick count at a time of day.
uint32_t TicksAt(int64_t microseconds_since_midnight);
// The first time of day at which the count reaches a tick; midnight (the end
// of the day) for a count the day never reaches.
int64_t MicrosecondsAtTick(uint32_t tick);

}  // namespace foliant::platform
