// The PC's time-of-day count: ticks of the timer at 1193182/65536 a second
// since midnight (kTicksPerDay of them a day), and the rule of a wait for
// the count to reach a tick. Pure arithmetic, for every host.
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

// A wait for the tick count to reach `tick`, the rule of every host's
// Clock::SleepUntilTick. A tick below the count at the start comes after
// midnight: the wait lasts until the count has gone back and then reached
// it. Otherwise a count that goes back (midnight, or a clock set back) ends
// the wait early; so a tick the day never reaches is reached at midnight.
class TickWait {
 public:
  TickWait(uint32_t start, uint32_t tick)
      : tick_(tick), after_midnight_(tick < start), last_(start) {}

  // Takes the count read now (each reading after the one before) and says
  // whether the wait is over.
  bool Over(uint32_t now);

  // How long a host sleeps before it reads the count again, from the time
  // of day now: until the tick is due (midnight first, for a tick after
  // midnight), in whole milliseconds rounded up, at least 1 and at most
  // `longest_ms`.
  int SleepMs(int64_t microseconds_since_midnight, int longest_ms) const;

  // For a clock that moves only when the host moves it (the headless one):
  // how many ticks from the count `now` end a wait for `tick`, by the same
  // rule.
  static uint32_t TicksToGo(uint32_t now, uint32_t tick);

 private:
  uint32_t tick_;
  bool after_midnight_;
  bool went_back_ = false;
  uint32_t last_;
};

}  // namespace foliant::platform
