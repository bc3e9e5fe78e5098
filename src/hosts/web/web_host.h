// The web host: the machine in a browser page. Keys come from the page's key
// events, the clock from the browser's clock, the screen goes to the page's
// canvas, a written file becomes a download and a printer port the print
// dialog. No command ever runs.
//
// The host is plain C++: what only the page can do (wait, draw, offer a file)
// it asks of a Browser, which the page's program implements with the
// browser's own calls and tests implement in memory. Every wait of the viewer
// becomes a Browser::Yield, which hands control back to the browser until a
// timer or an event, so the page stays live and idles with no work between
// clock ticks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "hosts/web/web_files.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace foliant::web {

class Browser {
 public:
  virtual ~Browser() = default;
  // The browser's local time of day, in microseconds since midnight.
  virtual int64_t MicrosecondsSinceMidnight() = 0;
  // Gives control to the browser until `milliseconds` have passed (never, for
  // -1) or the page has news for the host: a key, a click, a call of a test.
  virtual void Yield(int milliseconds) = 0;
  // Draws the screen.
  virtual void Show(std::span<const platform::Cell, platform::kCellCount> cells,
                    platform::CursorPosition cursor) = 0;
  virtual void Beep() = 0;
  // Offers bytes as a download under a file name.
  virtual void Download(const std::string& name, std::span<const uint8_t> bytes) = 0;
  // Opens the print dialog for a text (UTF-8).
  virtual void Print(const std::string& text) = 0;
};

// What a test sees of the host's keys and clock.
struct WebHostState {
  uint32_t ticks = 0;
  bool buffer_empty = true;  // the machine's key buffer, as of the last removal or top-up
  std::size_t typed = 0;     // keys typed and not yet moved into the buffer
  uint32_t emptied_at = 0;   // the tick at which the buffer last became empty
  bool stopped = false;      // a test's stop has ended the run
};

// The keyboard, the clock and the display are the page's; files are
// downloads and the print dialog (hosts/web/web_files.h); no program runs.
class WebHost final : public platform::Host,
                      public platform::Keyboard,
                      public platform::Clock,
                      public platform::Display,
                      public platform::Programs {
 public:
  static constexpr std::size_t kTypedAheadLimit = 256;
  // How long the viewer may run without a wait before a key check gives the
  // browser a turn.
  static constexpr int64_t kLongestRunMicroseconds = 50'000;

  explicit WebHost(Browser& browser) : browser_(browser), files_(browser) {}

  platform::Keyboard& keyboard() override { return *this; }
  platform::Clock& clock() override { return *this; }
  platform::Display& display() override { return *this; }
  platform::Files& files() override { return files_; }
  platform::Programs& programs() override { return *this; }

  // A key typed in the page. Keys beyond the limit are dropped, as a full
  // keyboard buffer drops them.
  void Type(platform::Key key);

  // Controls for tests, which drive the host as the headless host runs a key
  // script. The clock moves only when the test says. Keys typed after
  // HoldTypedKeys stay back until ReleaseTypedKeys; then they arrive once the
  // buffer is empty and `wait` ticks have passed since it last emptied, as
  // a group of the key script does. After RequestStop the run ends at the
  // first look for a key that finds none, with nothing typed, once `wait`
  // ticks have passed since the buffer last emptied.
  void UseManualClock() { manual_clock_ = true; }
  void AdvanceClock(uint32_t ticks) { manual_ticks_ += ticks; }
  void HoldTypedKeys(uint32_t wait) {
    held_ = true;
    released_ = false;
    held_wait_ = wait;
  }
  void ReleaseTypedKeys() { released_ = true; }
  void RequestStop(uint32_t wait) {
    stop_requested_ = true;
    stop_wait_ = wait;
  }
  WebHostState State();

  uint8_t VideoMode() const override { return platform::kModeColour80; }
  void PollKeys(platform::KeyBuffer& buffer) override;
  void CheckForKeys(platform::KeyBuffer& buffer) override;
  void WaitForKeys(platform::KeyBuffer& buffer) override;
  void DiscardTypedAhead() override;
  void BufferEmptied() override;
  uint32_t Ticks() override;
  void SleepUntilTick(uint32_t tick) override;
  void Present(const platform::Machine& machine) override;
  void Beep() override { browser_.Beep(); }
  std::vector<std::string> Environment() const override { return {}; }
  platform::ExecOutcome Execute(const std::string& program,
                                const std::vector<std::string>& arguments,
                                platform::ConsoleSink& console) override;

 private:
  static constexpr int kLongestSleepMs = 1000;

  void MoveKeys(platform::KeyBuffer& buffer);
  void YieldToBrowser(int milliseconds);
  void StopIfAsked(const platform::KeyBuffer& buffer);
  bool WaitHasPassed(uint32_t wait) { return Ticks() - emptied_at_ >= wait; }

  Browser& browser_;
  std::deque<platform::Key> typed_;
  bool buffer_empty_ = true;
  uint32_t emptied_at_ = 0;
  bool manual_clock_ = false;
  uint32_t manual_ticks_ = 0;
  bool held_ = false;      // the typed keys have not arrived yet
  bool released_ = false;  // and may arrive once their wait has passed
  uint32_t held_wait_ = 0;
  bool stop_requested_ = false;
  uint32_t stop_wait_ = 0;
  bool stopped_ = false;
  int64_t last_yield_us_ = -1;
  PageFiles files_;
};

}  // namespace foliant::web
