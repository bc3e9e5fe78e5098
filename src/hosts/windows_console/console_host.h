// The Windows console host: the machine's screen in a console window, its
// keyboard from the console's key events, its clock from the time of day.
//
// The console is the PC's text screen's nearest relative: a cell holds a
// character and the PC's own attribute byte (foreground, background,
// intensity; bit 7, the PC's blink, shows as a bright background, as in the
// PC's second mode), and a key event carries the PC's scan code beside the
// character. The host shows the grid and nothing else, so the console shows
// exactly the cells of the headless machine.
//
// - The screen. The host draws in a screen buffer of its own, 80 x 25 and
//   its window as large, made the console's active buffer while the viewer
//   runs; the buffer that was active before, with its size, contents and
//   cursor, and the console's input mode come back on every way out: the
//   end of the run, closing the window, a console event that ends the
//   program, a crash. Only the rows that changed since the last time are
//   written. A resize of the window puts 80 x 25 back.
// - Keys. Every key arrives as the PC gives it (hosts/windows_console/
//   console_keys.h), Ctrl+C and Ctrl+Break included: the console's own
//   processing of them is off while the viewer runs. Waits for a key or a
//   tick block on the console's input, so an idle viewer takes no time.
// - A command. It gets the console in its normal input mode, on the screen as
//   the machine last presented it, with the cursor where the machine has it
//   and the colours of the cell there; Ctrl+C and Ctrl+Break are its own.
//   Keys typed while it runs were meant for it and are dropped afterwards.
//   Its output stays, and what the program writes next follows it line by
//   line, as on the PC's console, until a key is read; then the whole grid
//   is shown again.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "os/host_files.h"
#include "platform/host.h"
#include "platform/machine.h"

namespace foliant::windows_console {

struct ConsoleHostOptions {
  std::vector<std::string> environment;
  // Files that the T key never writes over (the running program).
  std::vector<os::KeptFile> kept_files;
};

// Whether standard output goes to a console (not a file or a pipe).
bool StandardOutputIsConsole();

class WindowsConsoleHost final : public platform::Host,
                                 public platform::Keyboard,
                                 public platform::Clock,
                                 public platform::Display,
                                 public platform::Programs {
 public:
  // Takes the console over; none, with the reason, when it cannot.
  static std::unique_ptr<WindowsConsoleHost> Open(ConsoleHostOptions options, std::string& error);
  ~WindowsConsoleHost() override;
  WindowsConsoleHost(const WindowsConsoleHost&) = delete;
  WindowsConsoleHost& operator=(const WindowsConsoleHost&) = delete;

  // Gives the console back as it was. Done once.
  void Close();

  platform::Keyboard& keyboard() override { return *this; }
  platform::Clock& clock() override { return *this; }
  platform::Display& display() override { return *this; }
  platform::Files& files() override { return files_; }
  platform::Programs& programs() override { return *this; }

  uint8_t VideoMode() const override { return platform::kModeColour80; }
  void PollKeys(platform::KeyBuffer& buffer) override;
  void CheckForKeys(platform::KeyBuffer& buffer) override;
  void WaitForKeys(platform::KeyBuffer& buffer) override;
  void DiscardTypedAhead() override;
  uint32_t Ticks() override;
  void SleepUntilTick(uint32_t tick) override;
  void Present(const platform::Machine& machine) override;
  void Beep() override { beep_pending_ = true; }
  std::vector<std::string> Environment() const override { return options_.environment; }
  platform::CommandStyle Style() const override { return platform::CommandStyle::kWindows; }
  platform::ExecOutcome Execute(const std::string& program,
                                const std::vector<std::string>& arguments,
                                platform::ConsoleSink& console) override;

 private:
  explicit WindowsConsoleHost(ConsoleHostOptions options);
  bool Start(std::string& error);
  void FitScreen();
  void Show();
  void ShowAfterChild();
  void WaitForInput(uint32_t timeout_ms);
  void ReadInput();
  void MoveKeys(platform::KeyBuffer& buffer);
  void ThrowIfStopped() const;

  ConsoleHostOptions options_;
  os::HostFiles files_;
  void* input_ = nullptr;    // the console's input (CONIN$)
  void* screen_ = nullptr;   // the host's own screen buffer
  uint32_t input_mode_ = 0;  // the input mode while the viewer runs
  bool open_ = false;
  bool console_gone_ = false;
  bool beep_pending_ = false;
  std::deque<platform::Key> typed_;  // keys read from the console, not yet in the buffer

  // The grid as the machine last presented it, and as the console shows it
  // (valid_ false: the console's cells are not known, all is written).
  bool presented_ = false;
  std::array<platform::Cell, platform::kCellCount> cells_{};
  platform::CursorPosition cursor_{};
  bool valid_ = false;
  std::array<platform::Cell, platform::kCellCount> shown_{};
  // The screen after a command (see above): from its end until a key is read.
  bool after_child_ = false;
  std::array<platform::Cell, platform::kCellCount> console_cells_{};
};

}  // namespace foliant::windows_console
