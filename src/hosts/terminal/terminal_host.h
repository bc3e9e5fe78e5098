// The terminal host: the machine's screen on a real terminal, its keyboard
// from the terminal's keys, its clock from the time of day.
//
// The host shows the grid and nothing else: whatever the viewer does on the
// headless machine it does here with the same cells. It draws on the normal
// screen (so the window stays after the exit), writes only when the program
// waits, and gives the terminal back on every way out.
//
// Beyond showing the grid the host decides three things, and only here:
// - The size notice. A terminal smaller than 80 x 24 shows a notice of the
//   size it needs instead of the screen, until it is made larger. Meanwhile
//   keys do nothing except Esc, which ends the run (the next key check, key
//   wait or tick wait stops it), and time stands still for the program: a
//   tick wait does not end while the notice is up, so a slide show does not
//   go on unseen.
// - The hand-over to a command. The command gets the terminal in its normal
//   mode, showing the screen as the machine last presented it, with the
//   cursor where the machine has it and the colours of the cell there. Keys
//   typed while it runs were meant for it and are dropped afterwards.
// - The screen after a command. Its output stays on the terminal, and what
//   the program writes next follows it line by line, as on the PC's console,
//   until a key is read; then the whole grid is shown again.
#pragma once

#include <termios.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hosts/terminal/key_decoder.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_painter.h"
#include "hosts/terminal/terminal_signals.h"
#include "os/host_files.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace foliant::terminal {

// Runs a program on the terminal, which the caller has put in its normal mode.
using ChildRunner = std::function<platform::ExecOutcome(const std::string& program,
                                                        const std::vector<std::string>& arguments)>;

struct TerminalHostOptions {
  int input_fd = 0;           // keys; the controlling terminal instead when this is no terminal
  int output_fd = 1;          // the screen
  std::string terminal_type;  // TERM
  int escape_delay_ms = kDefaultEscapeDelayMs;
  // Ask an xterm-like terminal for mouse wheel reports (FOLIANT_MOUSE=1). Off
  // by default, as in pagers, so that the mouse selects text.
  bool mouse_wheel = false;
  // On a terminal larger than the screen, keep the screen in its top left
  // corner (FOLIANT_CORNER=1) instead of in its middle.
  bool keep_corner = false;
  // Whether the locale's characters are UTF-8 (os::LocaleUsesUtf8); without
  // it only ASCII goes to the terminal (hosts/terminal/terminal_glyphs.h).
  bool utf8 = true;
  std::vector<std::string> environment;
  ChildRunner run_child;  // os::RunChildOnTerminal when empty
  // Files that the T key never writes over (the document being shown, the
  // running program).
  std::vector<os::KeptFile> kept_files;
  // The local time of day in microseconds since midnight, which the clock's
  // ticks follow; os::MicrosecondsSinceLocalMidnight when empty.
  std::function<int64_t()> time_of_day;
  // A descriptor to watch beside the terminal (preview --watch: the text's
  // folder): when it is readable and `watch_changed` says the document has
  // changed, the run stops at the next wait for a key or a tick, as for
  // Esc at the size notice, and WatchFired says so.
  int watch_fd = -1;
  std::function<bool()> watch_changed;
};

// Whether standard output goes to a terminal.
bool StandardOutputIsTerminal();

// The keyboard, the clock, the display and the hand-over to programs are the
// terminal's own; files and printer ports are the system's (os::HostFiles,
// with the print spooler).
class TerminalHost final : public platform::Host,
                           public platform::Keyboard,
                           public platform::Clock,
                           public platform::Display,
                           public platform::Programs {
 public:
  // The smallest terminal that shows the window and the status bar.
  static constexpr int kMinimumRows = platform::kRows - 1;
  static constexpr int kMinimumColumns = platform::kColumns;

  // Takes the terminal over; none, with the reason, when it cannot.
  static std::unique_ptr<TerminalHost> Open(TerminalHostOptions options, std::string& error);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  // Gives the terminal back: the last screen stays, the cursor goes below the
  // window, colours are reset and the cursor is visible. Done once.
  void Close();
  // Whether the watched descriptor stopped the run; the next run goes on
  // until it fires again.
  bool TakeWatchFired() { return std::exchange(watch_fired_, false); }
  // What to tell the user about the terminal's description once it is
  // given back (a stand-in was used for an unknown type), or "".
  const std::string& DescriptionNotice() const { return description_.notice; }

  platform::Keyboard& keyboard() override { return *this; }
  platform::Clock& clock() override { return *this; }
  platform::Display& display() override { return *this; }
  platform::Files& files() override { return files_; }
  platform::Programs& programs() override { return *this; }

  uint8_t VideoMode() const override;
  void PollKeys(platform::KeyBuffer& buffer) override;
  void CheckForKeys(platform::KeyBuffer& buffer) override;
  void WaitForKeys(platform::KeyBuffer& buffer) override;
  void DiscardTypedAhead() override { decoder_.DiscardKeys(); }
  uint32_t Ticks() override;
  void SleepUntilTick(uint32_t tick) override;
  void Present(const platform::Machine& machine) override;
  void Beep() override { beep_pending_ = true; }
  std::vector<std::string> Environment() const override { return options_.environment; }
  platform::ExecOutcome Execute(const std::string& program,
                                const std::vector<std::string>& arguments,
                                platform::ConsoleSink& console) override;

 private:
  enum class Layout : uint8_t {
    kFull,      // all 25 rows
    kShort,     // rows 1-24; the title bar's text in the window title
    kTooSmall,  // a notice of the size needed instead of the screen
  };

  TerminalHost(TerminalHostOptions options, TerminalDescription description);
  bool Start(std::string& error);
  void EnterRawMode(int when);
  std::string EnterSequence() const;
  std::string LeaveSequence(bool blank_last_row) const;
  std::string LeaveXtermModes() const;
  void UpdateRestoreBytes();

  void UpdateSize();
  void Show();
  void ShowAfterChild();
  void UpdateTitle();
  void Flush();

  void WaitForInput(int timeout_ms);
  void ReadInput();
  void HandleWakeups();
  void Suspend();
  void ResolveEscape();
  void DropKeysWhileTooSmall();
  void MoveKeys(platform::KeyBuffer& buffer);
  void ThrowIfStopped() const;

  TerminalHostOptions options_;
  TerminalDescription description_;
  TerminalPainter painter_;
  KeyDecoder decoder_;
  os::HostFiles files_;
  std::unique_ptr<TerminalSignals> signals_;
  int input_fd_ = -1;
  int owned_input_fd_ = -1;  // the controlling terminal, opened for keys
  termios saved_{};
  termios raw_{};
  bool open_ = false;
  bool terminal_gone_ = false;   // a write or read failed: nobody is there
  bool quit_requested_ = false;  // Esc at the size notice
  bool watch_fired_ = false;     // the watched descriptor stopped the run
  int suspend_byte_ = -1;        // the terminal's suspend character, or -1

  int terminal_rows_ = platform::kRows;
  int terminal_columns_ = platform::kColumns;
  Layout layout_ = Layout::kFull;
  bool notice_shown_ = false;
  std::string title_;
  bool title_pushed_ = false;
  bool beep_pending_ = false;
  int64_t last_byte_ms_ = 0;
  std::string out_;

  // The grid as the machine last presented it.
  bool presented_ = false;
  std::array<platform::Cell, platform::kCellCount> cells_{};
  platform::CursorPosition cursor_{};
  // How the grid changed since the painter last painted it.
  platform::ScreenChanges changes_;
  // The screen after a command (see above): from its end until a key is read.
  bool after_child_ = false;
  std::array<platform::Cell, platform::kCellCount> console_cells_{};
};

}  // namespace foliant::terminal
