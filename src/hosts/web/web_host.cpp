#include "hosts/web/web_host.h"

#include <algorithm>

#include "cp437/cp437.h"
#include "platform/pc_time.h"

namespace foliant::web {

namespace {

// The first handle of a written file, after the handles DOS keeps for itself.
constexpr int kFirstHandle = 5;
// A written file is the document's text; nothing larger is kept.
constexpr std::size_t kLargestOutput = std::size_t{1} << 20;

}  // namespace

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

// Sleeps in the browser until the tick has come: a tick below the count now
// comes after midnight, and a clock set back ends the sleep. Keys and clicks
// meanwhile wake it early, and it sleeps again.
void WebHost::SleepUntilTick(uint32_t tick) {
  const uint32_t start = Ticks();
  const bool after_midnight = tick < start;
  bool went_back = false;
  uint32_t last = start;
  for (;;) {
    const uint32_t now = Ticks();
    went_back = went_back || now < last;
    last = now;
    if (after_midnight ? went_back && now >= tick : now >= tick || went_back) {
      return;
    }
    if (manual_clock_) {
      YieldToBrowser(-1);
      continue;
    }
    const int64_t until = after_midnight && !went_back ? platform::kMicrosecondsPerDay
                                                       : platform::MicrosecondsAtTick(tick);
    const int64_t wait_us = until - browser_.MicrosecondsSinceMidnight();
    YieldToBrowser(
        static_cast<int>(std::clamp<int64_t>((wait_us + 999) / 1000, 1, kLongestSleepMs)));
  }
}

void WebHost::Present(const platform::Machine& machine) {
  browser_.Show(machine.Cells(), machine.Cursor());
}

int WebHost::OpenOutput(bool printer, const std::string& name) {
  for (std::size_t slot = 0; slot < outputs_.size(); ++slot) {
    if (!outputs_[slot].open) {
      outputs_[slot] = Output{true, printer, name, {}};
      return kFirstHandle + static_cast<int>(slot);
    }
  }
  file_error_ = "Too many open files";
  return -1;
}

WebHost::Output* WebHost::OutputOf(int handle) {
  const int slot = handle - kFirstHandle;
  if (slot < 0 || slot >= static_cast<int>(outputs_.size()) ||
      !outputs_[static_cast<std::size_t>(slot)].open) {
    return nullptr;
  }
  return &outputs_[static_cast<std::size_t>(slot)];
}

// Any name the reader types is a download under that name; the browser makes
// it a name its folder allows. Only the empty name names nothing.
int WebHost::CreateFile(const std::string& path) {
  if (path.empty()) {
    file_error_ = "No file name";
    return -1;
  }
  return OpenOutput(false, path);
}

int WebHost::OpenPrinter(int port) {
  return OpenOutput(true, port == 2 ? "LPT2" : "LPT1");
}

long WebHost::WriteFile(int handle, std::span<const uint8_t> bytes) {
  Output* output = OutputOf(handle);
  if (output == nullptr) {
    file_error_ = "Bad file handle";
    return -1;
  }
  if (output->bytes.size() + bytes.size() > kLargestOutput) {
    file_error_ = "File too large";
    return -1;
  }
  output->bytes.insert(output->bytes.end(), bytes.begin(), bytes.end());
  return static_cast<long>(bytes.size());
}

// The download or the print dialog is offered once the file is complete; what
// the browser does with it is the reader's to choose.
bool WebHost::CloseFile(int handle) {
  Output* output = OutputOf(handle);
  if (output == nullptr) {
    file_error_ = "Bad file handle";
    return false;
  }
  if (output->printer) {
    browser_.Print(cp437::PrintableUtf8(output->bytes));
  } else {
    browser_.Download(output->name, output->bytes);
  }
  *output = Output{};
  return true;
}

// A page never runs a command: the viewer refuses them before they get here,
// and one that did would not start.
platform::ExecOutcome WebHost::Execute(const std::string&,
                                       const std::vector<std::string>&,
                                       platform::ConsoleSink&) {
  return platform::ExecOutcome::kNotStarted;
}

}  // namespace foliant::web
