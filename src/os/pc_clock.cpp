/*
 * Counts microseconds from the local clock's reading.
 */
#include "os/pc_clock.h"

#include <ctime>

namespace foliant::os {

int64_t MicrosecondsSinceLocalMidnight() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // At 01:02:03 this is (60 + 2) * 60 + 3 = 3723.
  const int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  return seconds * 1'000'000 + now.tv_nsec / 1000;
}

}  // namespace foliant::os
