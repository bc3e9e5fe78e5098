#include "hosts/web/web_host.h"

#include <algorithm>

#include "platform/pc_time.h"

namespace foliant::web {

void WebHost::Type(platform::Key key) {
  if (typed_.size() < kTypedAheadLimit) {
    typed_.push_back(key);
  }
}

WebHostState WebHost::State() {
  return {Ticks(), buffer_empty_, typed_.size(), emptied_at_, stopped_};
}

void WebHost::MoveKeys(platform::KeyBuffer& buffer) {
  if (held_ && released_ && buffer.Empty() && WaitHasPassed(held_wait_)) {
    held_ = false;
  }
  while (!held_ && !typed_.empty() && buffer.Push(typed_.front())) {
    typed_.pop_front();
  }
  buffer_empty_ = buffer.Empty();
}

// A test's stop ends the run only where the program looks for a key and none
// is waiting or typed, as the headless host's script running out does.
void WebHost::StopIfAsked(const platform::KeyBuffer& buffer) {
  if (stop_requested_ && buffer.Empty() && typed_.empty() && WaitHasPassed(stop_wait_)) {
    stopped_ = true;
    throw platform::HostStopped{};
  }
}

void WebHost::YieldToBrowser(int milliseconds) {
  browser_.Yield(milliseconds);
  last_yield_us_ = browser_.MicrosecondsSinceMidnight();
}

void WebHost::PollKeys(platform::KeyBuffer& buffer) {
  MoveKeys(buffer);
}

// A program that only ever checks for keys would keep the page from drawing
// and from taking keys: after a while without a wait, a check lets the
// browser have a turn first.
void WebHost::CheckForKeys(platform::KeyBuffer& buffer) {
  const int64_t now = browser_.MicrosecondsSinceMidnight();
  if (last_yield_us_ < 0 || now < last_yield_us_) {
    last_yield_us_ = now;
  } else if (now - last_yield_us_ > kLongestRunMicroseconds) {
    YieldToBrowser(0);
  }
  MoveKeys(buffer);
  StopIfAsked(buffer);
}

void WebHost::WaitForKeys(platform::KeyBuffer& buffer) {
  for (;;) {
    MoveKeys(buffer);
    if (!buffer.Empty()) {
      return;
    }
    StopIfAsked(buffer);
    YieldToBrowser(-1);
  }
}

// The count of a wait restarts when the buffer empties through a removal,
// unless typed keys are still coming in behind the ones taken.
void WebHost::BufferEmptied() {
  buffer_empty_ = true;
  if (typed_.empty() || held_) {
    emptied_at_ = Ticks();
  }
}

// Keys held back by a test have not been typed yet: they stay.
void WebHost::DiscardTypedAhead() {
  if (!held_) {
    typed_.clear();
  }
}

uint32_t WebHost::Ticks() {
  if (manual_clock_) {
    return manual_ticks_ % platform::kTicksPerDay;
  }
  return platform::TicksAt(browser_.MicrosecondsSinceMidnight());
}

// Sleeps in the browser until the tick has come, by the rule of every host
// (platform::TickWait). Keys and clicks meanwhile wake it early, and it
// sleeps again.
void WebHost::SleepUntilTick(uint32_t tick) {
  platform::TickWait wait(Ticks(), tick);
  while (!wait.Over(Ticks())) {
    YieldToBrowser(
        manual_clock_ ? -1 : wait.SleepMs(browser_.MicrosecondsSinceMidnight(), kLongestSleepMs));
  }
}

void WebHost::Present(const platform::Machine& machine) {
  browser_.Show(machine.Cells(), machine.Cursor());
}

// A page never runs a command: the viewer refuses them before they get here,
// and one that did would not start.
platform::ExecOutcome WebHost::Execute(const std::string&,
                                       const std::vector<std::string>&,
                                       platform::ConsoleSink&) {
  return platform::ExecOutcome::kNotStarted;
}

}  // namespace foliant::web
