/*
 * Converts between time of day and timer ticks in 64-bit integers, and decides when a wait ends.
 * Over latches a backward count, which SleepMs reads to choose between midnight and the tick as
 * its target.
 */
#include "platform/pc_time.h"

#include <algorithm>

namespace foliant::platform {

namespace {

constexpr int64_t kTimerHertz = 1193182;
constexpr int64_t kTimerDivisor = 65536;
constexpr int64_t kMicrosecondsPerSecond = 1'000'000;

}  // namespace

uint32_t TicksAt(int64_t microseconds_since_midnight) {
  const int64_t time = std::clamp<int64_t>(microseconds_since_midnight, 0, kMicrosecondsPerDay - 1);
  const int64_t ticks = time * kTimerHertz / (kTimerDivisor * kMicrosecondsPerSecond);
  // A full day at this rate yields about 1573042.7 ticks, so the cap holds the count at 1573039
  // for the last fifth of a second.
  return static_cast<uint32_t>(std::min<int64_t>(ticks, kTicksPerDay - 1));
}

int64_t MicrosecondsAtTick(uint32_t tick) {
  if (tick >= kTicksPerDay) {
    return kMicrosecondsPerDay;
  }
  const int64_t scaled = static_cast<int64_t>(tick) * kTimerDivisor * kMicrosecondsPerSecond;
  // Rounded up: the first whole microsecond at which the count has reached the tick.
  return (scaled + kTimerHertz - 1) / kTimerHertz;
}

bool TickWait::Over(uint32_t now) {
  // Stays set once the count drops; otherwise later rising counts would hide the wrap.
  went_back_ = went_back_ || now < last_;
  last_ = now;
  return after_midnight_ ? went_back_ && now >= tick_ : now >= tick_ || went_back_;
}

int TickWait::SleepMs(int64_t microseconds_since_midnight, int longest_ms) const {
  const int64_t until =
      after_midnight_ && !went_back_ ? kMicrosecondsPerDay : MicrosecondsAtTick(tick_);
  const int64_t wait_us = until - microseconds_since_midnight;
  return static_cast<int>(std::clamp<int64_t>((wait_us + 999) / 1000, 1, longest_ms));
}

uint32_t TickWait::TicksToGo(uint32_t now, uint32_t tick) {
  if (tick >= kTicksPerDay) {
    return kTicksPerDay - now;
  }
  // With now 1573030 and tick 5 this gives 15; equal counts give 0.
  return (tick + kTicksPerDay - now) % kTicksPerDay;
}

}  // namespace foliant::platform
