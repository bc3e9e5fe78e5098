// The headless machine's keyboard and clock as the key script drives them.
#include <gtest/gtest.h>

#include <string>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"

namespace foliant::headless {
namespace {

KeyScript Script(const std::string& text) {
  KeyScript script;
  std::string error;
  EXPECT_TRUE(ParseKeyScript(text, script, error)) << error;
  return script;
}

// A wait holds the keys after it back until it has passed since the buffer
// was emptied, even when the key before it was only just removed.
TEST(HeadlessKeys, WaitCountsFromTheRemovalOfTheKeyBefore) {
  HeadlessHost host(Script("wait:1 a wait:1 b"), {});
  platform::Machine machine(host);
  EXPECT_EQ(machine.ReadKey().character, 'a');
  EXPECT_EQ(machine.ReadTickCount(), 1u);
  EXPECT_FALSE(machine.PeekKey().has_value());
  // The flush of a wait escape must not swallow a key that has not arrived.
  machine.FlushKeys();
  EXPECT_EQ(machine.ReadKey().character, 'b');
  EXPECT_EQ(machine.ReadTickCount(), 2u);
}

// Emptying an empty buffer removes no key, so the count of a wait goes on
// from the last key removed.
TEST(HeadlessKeys, FlushingAnEmptyBufferDoesNotRestartAWait) {
  HeadlessHost host(Script("a wait:5 b"), {});
  platform::Machine machine(host);
  EXPECT_EQ(machine.ReadKey().character, 'a');
  for (int i = 0; i < 3; ++i) {
    machine.WaitForTickChange(0xFFFF);
  }
  ASSERT_EQ(machine.ReadTickCount(), 3u);
  machine.FlushKeys();
  EXPECT_EQ(machine.ReadKey().character, 'b');
  EXPECT_EQ(machine.ReadTickCount(), 5u);
}

TEST(HeadlessKeys, TypedAheadKeysArriveTogetherAndAreFlushedTogether) {
  HeadlessHost host(Script("a b wait:3 c"), {});
  platform::Machine machine(host);
  EXPECT_EQ(machine.PeekKey()->character, 'a');
  machine.FlushKeys();
  EXPECT_EQ(machine.ReadKey().character, 'c');
  EXPECT_EQ(machine.ReadTickCount(), 3u);
}

struct TimedWaitCase {
  uint16_t mask;
  uint32_t start_wait;  // ticks let pass by a key before the timed wait
  uint32_t expected;    // the count the timed wait ends at
};

void PrintTo(const TimedWaitCase& c, std::ostream* out) {
  *out << "mask " << std::hex << std::uppercase << c.mask << "h from tick " << std::dec
       << c.start_wait;
}

class HeadlessClock : public ::testing::TestWithParam<TimedWaitCase> {};

// A timed wait ends at the next multiple of the period, or at midnight, where
// the count goes back to 0 after 1800AFh.
TEST_P(HeadlessClock, TimedWaitEndsAtTheNextMultipleOfThePeriod) {
  const TimedWaitCase c = GetParam();
  HeadlessHost host(Script("wait:" + std::to_string(c.start_wait) + " x"), {});
  platform::Machine machine(host);
  machine.ReadKey();
  ASSERT_EQ(machine.ReadTickCount(), c.start_wait);
  EXPECT_EQ(machine.WaitForTickChange(c.mask), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Periods,
                         HeadlessClock,
                         ::testing::Values(TimedWaitCase{0xFFF8, 1, 8},
                                           TimedWaitCase{0xFFF8, 8, 16},
                                           TimedWaitCase{0xFFF8, 13, 16},
                                           TimedWaitCase{0xFFFF, 5, 6},
                                           TimedWaitCase{0xFF00, 3, 256},
                                           TimedWaitCase{0xFF00, 256, 512},
                                           TimedWaitCase{0xFFFF, 0x1800AE, 0x1800AF},
                                           TimedWaitCase{0xFFFF, 0x1800AF, 0},
                                           TimedWaitCase{0xFFF8, 0x1800A8, 0},
                                           TimedWaitCase{0xFF00, 0x17FFFF, 0x180000},
                                           TimedWaitCase{0xFF00, 0x180000, 0}));

// Keys held back across midnight arrive when their ticks have passed, counted
// on over the wrap, and a check before then sees nothing.
TEST(HeadlessKeys, HeldBackKeysArriveAcrossMidnight) {
  HeadlessHost host(Script("wait:1573030 a wait:10 b"), {});
  platform::Machine machine(host);
  EXPECT_EQ(machine.ReadKey().character, 'a');
  EXPECT_EQ(machine.ReadTickCount(), 1573030u);
  EXPECT_EQ(machine.WaitForTickChange(0xFFF8), 1573032u);
  EXPECT_FALSE(machine.PeekKey().has_value());
  EXPECT_EQ(machine.WaitForTickChange(0xFFF8), 0u);
  EXPECT_EQ(machine.PeekKey()->character, 'b');
  EXPECT_EQ(machine.WaitForTickChange(0xFFF8), 8u);
  EXPECT_EQ(machine.ReadKey().character, 'b');
  EXPECT_THROW(machine.PeekKey(), platform::HostStopped);
}

// A read waits for held-back keys across midnight too.
TEST(HeadlessKeys, AReadWaitsAcrossMidnight) {
  HeadlessHost host(Script("wait:1573039 a wait:1 b"), {});
  platform::Machine machine(host);
  EXPECT_EQ(machine.ReadKey().character, 'a');
  EXPECT_EQ(machine.ReadTickCount(), 0x1800AFu);
  EXPECT_EQ(machine.ReadKey().character, 'b');
  EXPECT_EQ(machine.ReadTickCount(), 0u);
}

}  // namespace
}  // namespace foliant::headless
