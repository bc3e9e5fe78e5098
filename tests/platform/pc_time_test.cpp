#include "platform/pc_time.h"

#include <gtest/gtest.h>

#include "support/case_names.h"

namespace foliant::platform {
namespace {

using foliant::testing::PrintTo;

TEST(PcTime, TicksSinceMidnight) {
  EXPECT_EQ(TicksAt(0), 0u);
  EXPECT_EQ(TicksAt(1'000'000), 18u);         // 18.2 a second
  EXPECT_EQ(TicksAt(3'600'000'000), 65543u);  // an hour: just past the low word
  EXPECT_EQ(TicksAt(kMicrosecondsPerDay - 1), kTicksPerDay - 1);
}

TEST(PcTime, TheTimeOfATickIsTheFirstAtWhichItCounts) {
  for (uint32_t tick : {1u, 8u, 18u, 65536u, 1'000'000u, kTicksPerDay - 1}) {
    const int64_t time = MicrosecondsAtTick(tick);
    EXPECT_EQ(TicksAt(time), tick) << tick;
    EXPECT_EQ(TicksAt(time - 1), tick - 1) << tick;
  }
  EXPECT_EQ(MicrosecondsAtTick(kTicksPerDay), kMicrosecondsPerDay);
}

struct TickWaitCase {
  const char* name;
  uint32_t start;
  uint32_t tick;
  uint32_t ticks_to_go;  // on a clock that moves one tick at a time
};

class TickWaitTest : public ::testing::TestWithParam<TickWaitCase> {};

// The headless host's clock jumps by TicksToGo; the real hosts read the count
// until Over: both end the wait at the same count.
TEST_P(TickWaitTest, SteppingClockEndsWhereTheJumpEnds) {
  const TickWaitCase& c = GetParam();
  EXPECT_EQ(TickWait::TicksToGo(c.start, c.tick), c.ticks_to_go);
  TickWait wait(c.start, c.tick);
  uint32_t moved = 0;
  uint32_t now = c.start;
  while (!wait.Over(now)) {
    ASSERT_LE(moved, kTicksPerDay) << "the wait never ends";
    now = (now + 1) % kTicksPerDay;
    ++moved;
  }
  EXPECT_EQ(moved, c.ticks_to_go);
}

INSTANTIATE_TEST_SUITE_P(
    PcTime,
    TickWaitTest,
    ::testing::Values(TickWaitCase{"TheCountNow", 40, 40, 0},
                      TickWaitCase{"LaterToday", 40, 58, 18},
                      TickWaitCase{"AfterMidnight", 40, 30, kTicksPerDay - 10},
                      TickWaitCase{"MidnightItself", kTicksPerDay - 1, 0, 1},
                      TickWaitCase{"PastMidnight", kTicksPerDay - 2, 3, 5},
                      TickWaitCase{"NeverToday", 40, kTicksPerDay, kTicksPerDay - 40},
                      TickWaitCase{"NeverTodayFromMidnight", 0, kTicksPerDay, kTicksPerDay}),
    foliant::testing::CaseName());

TEST(PcTime, AClockSetBackEndsAWaitForLaterTodayButNotOneAfterMidnight) {
  TickWait later(100, 200);
  EXPECT_FALSE(later.Over(150));
  EXPECT_TRUE(later.Over(90));

  TickWait after_midnight(100, 50);
  EXPECT_FALSE(after_midnight.Over(120));
  EXPECT_FALSE(after_midnight.Over(30));  // the count went back, to below the tick
  EXPECT_FALSE(after_midnight.Over(49));
  EXPECT_TRUE(after_midnight.Over(50));
}

TEST(PcTime, AWaitSleepsUntilItsTickIsDueInWholeMillisecondsWithinItsBounds) {
  constexpr int kLongestMs = 1000;
  const TickWait later(100, 200);
  const int64_t due = MicrosecondsAtTick(200);
  EXPECT_EQ(later.SleepMs(due - 1500, kLongestMs), 2);  // rounded up
  EXPECT_EQ(later.SleepMs(due - 1000, kLongestMs), 1);
  EXPECT_EQ(later.SleepMs(due + 5000, kLongestMs), 1);  // due already: read again soon
  EXPECT_EQ(later.SleepMs(0, kLongestMs), kLongestMs);

  // After midnight, the first sleep is until midnight.
  TickWait after_midnight(kTicksPerDay - 1, 5);
  EXPECT_EQ(after_midnight.SleepMs(kMicrosecondsPerDay - 3000, kLongestMs), 3);
  EXPECT_FALSE(after_midnight.Over(0));
  EXPECT_EQ(after_midnight.SleepMs(0, kLongestMs), (MicrosecondsAtTick(5) + 999) / 1000);
}

}  // namespace
}  // namespace foliant::platform
