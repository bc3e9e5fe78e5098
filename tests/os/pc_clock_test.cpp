/*
 * Checks that microseconds since midnight and clock ticks convert both ways consistently, from
 * zero to the last tick of the day.
 */
#include "os/pc_clock.h"

#include <gtest/gtest.h>

namespace foliant::os {
namespace {

TEST(PcClock, TicksSinceMidnight) {
  EXPECT_EQ(TicksAt(0), 0u);
  EXPECT_EQ(TicksAt(1'000'000), 18u);         // 18.2 a second
  EXPECT_EQ(TicksAt(3'600'000'000), 65543u);  // an hour: just past the low word
  EXPECT_EQ(TicksAt(kMicrosecondsPerDay - 1), kTicksPerDay - 1);
}

TEST(PcClock, TheTimeOfATickIsTheFirstAtWhichItCounts) {
  for (uint32_t tick : {1u, 8u, 18u, 65536u, 1'000'000u, kTicksPerDay - 1}) {
    const int64_t time = MicrosecondsAtTick(tick);
    EXPECT_EQ(TicksAt(time), tick) << tick;
    // One microsecond earlier still counts the previous tick, so the conversion back has to round
    // up, not down.
    EXPECT_EQ(TicksAt(time - 1), tick - 1) << tick;
  }
  EXPECT_EQ(MicrosecondsAtTick(kTicksPerDay), kMicrosecondsPerDay);
}

}  // namespace
}  // namespace foliant::os
