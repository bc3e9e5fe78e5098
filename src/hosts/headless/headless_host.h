// The headless host: keys from a script, a clock that moves only when the
// program waits, files in the current folder, and no display.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "hosts/headless/key_script.h"
#include "os/child_process.h"
#include "os/host_files.h"
#include "platform/host.h"

namespace foliant::headless {

// Where the printer ports go: recorded in memory (what `shot` does), or to
// the system's print spooler, set up from the options' environment.
enum class PrinterRoute : uint8_t { kRecord, kSpooler };

struct HeadlessOptions {
  uint8_t video_mode = platform::kModeColour80;
  std::vector<std::string> environment;
  PrinterRoute printers = PrinterRoute::kRecord;
  // Files that the T key never writes over (the document being shown).
  std::vector<os::KeptFile> kept_files = {};
  // The tick count at the start of the run, below kTicksPerDay: 0, unless a
  // test or a fuzzer starts the clock near midnight.
  uint32_t first_tick = 0;
};

// The keyboard, the clock and the display are the host's own, since the key
// script's rules join them; files and printer ports are the system's
// (os::HostFiles, printers recorded unless the options route them to the
// spooler), and programs run with their output captured onto the screen.
class HeadlessHost : public platform::Host,
                     public platform::Keyboard,
                     public platform::Clock,
                     public platform::Display {
 public:
  HeadlessHost(KeyScript script, HeadlessOptions options);

  platform::Keyboard& keyboard() override { return *this; }
  platform::Clock& clock() override { return *this; }
  platform::Display& display() override { return *this; }
  platform::Files& files() override { return files_; }
  platform::Programs& programs() override { return programs_; }

  uint8_t VideoMode() const override { return options_.video_mode; }
  void PollKeys(platform::KeyBuffer& buffer) override;
  void CheckForKeys(platform::KeyBuffer& buffer) override;
  void WaitForKeys(platform::KeyBuffer& buffer) override;
  void DiscardTypedAhead() override;
  void BufferEmptied() override;
  uint32_t Ticks() override {
    return static_cast<uint32_t>((options_.first_tick + clock_) % platform::kTicksPerDay);
  }
  void SleepUntilTick(uint32_t tick) override;
  void Present(const platform::Machine&) override { ++presents_; }
  void Beep() override { ++beeps_; }

  // What tests look at.
  int beeps() const { return beeps_; }
  long presents() const { return presents_; }
  // The bytes a printer port received in this run (port 1 or 2).
  const std::vector<uint8_t>& printed(int port) const { return printed_[port == 2 ? 1 : 0]; }

 private:
  bool KeysLeft() const;
  uint64_t ArrivalTick() const;
  void Deliver(platform::KeyBuffer& buffer);

  KeyScript script_;
  HeadlessOptions options_;

  // The key script's clock rules, which decide every headless run.
  //
  // The script is a list of groups: the keys typed between two `wait:N`
  // items, each group with the N before it (0 for the first). A group's keys
  // are typed ahead: once the group arrives they go into the buffer together,
  // in order, as far as it has room, and the rest follow as keys are removed
  // (arriving_ stays set until delivered_ reaches the group's end). The next
  // group arrives only when the buffer is empty and its N ticks have passed
  // since emptied_at_: the tick at which the buffer last became empty (0 at
  // the start), by a removal or by a flush (the W escape, which also drops
  // the rest of an arriving group). A removal that empties the buffer while a
  // group is still arriving does not count, since more keys follow at once;
  // a flush with no key waiting removes nothing and does not count either.
  //
  // clock_ moves only when the program waits: a tick wait moves it on to the
  // next time the count reads the tick waited for; a key wait with the buffer
  // empty moves it on to the arrival tick of the next group. Nothing else
  // changes it. It counts from the start of the run, and the count the
  // program reads is clock_ within the day, so it goes back to 0 at midnight
  // as the PC's does while arrivals go on counting across it.
  //
  // The run ends (HostStopped) when the program looks for a key, the buffer
  // is empty and no key is left in the script, once a trailing `wait:N` has
  // let its N ticks pass. A key check during automatic scrolling sees a
  // held-back group only once its tick has come.
  uint64_t clock_ = 0;
  std::size_t group_ = 0;      // the next group to arrive, or the one arriving
  std::size_t delivered_ = 0;  // keys of group_ already in the buffer
  bool arriving_ = false;      // group_ has arrived and is still being delivered
  uint64_t emptied_at_ = 0;    // the tick at which the buffer was last emptied
  int beeps_ = 0;
  long presents_ = 0;
  std::array<std::vector<uint8_t>, 2> printed_;
  os::HostFiles files_;
  os::CapturedPrograms programs_;
};

}  // namespace foliant::headless
