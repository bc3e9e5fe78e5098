// The PC text-mode machine: screen memory, cursor, video, keyboard, clock and DOS.
//
// Every service the viewer relies on is implemented here once. Hosts feed the
// machine (keys, ticks, files) and show its screen; they add no logic of their own.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/key_buffer.h"
#include "platform/machine_types.h"

namespace foliant::platform {

// Thrown by Terminate(): the program has ended through DOS.
struct ProgramTerminated {
  int code = 0;
};

class Machine {
 public:
  explicit Machine(Host& host);
  // The console that child processes write to refers to this machine.
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // Screen memory, read by tests and hosts.
  const Cell& At(int row, int column) const { return cells_[row * kColumns + column]; }
  std::span<const Cell, kCellCount> Cells() const { return cells_; }
  // What changed on the screen since it was last presented (Present()).
  ScreenChanges Changes() const {
    ScreenChanges changes = changes_;
    changes.written |= RowsWritten();
    return changes;
  }
  CursorPosition Cursor() const { return cursor_; }

  // How many times the program has waited for a key, checked for one, or
  // waited for the clock: a document that redraws itself without any of
  // these is running away.
  uint64_t Waits() const { return waits_; }

  // Whether the program ended by itself, and with which code.
  bool Ended() const { return ended_; }
  int ExitCode() const { return exit_code_; }

  // --- Video services ---
  uint8_t GetVideoMode() const;                                         // video service 0Fh
  [[gnu::always_inline]] void SetCursorPosition(int row, int column) {  // video service 02h
    cursor_.row = row < 0 ? 0 : row > kRows - 1 ? kRows - 1 : row;
    cursor_.column = column < 0 ? 0 : column > kColumns - 1 ? kColumns - 1 : column;
  }
  CursorPosition ReadCursorPosition() const;  // video service 03h
  // The repeat runs on to the right and onto the following rows, never past
  // the last cell of the screen; the cursor stays where it is.
  [[gnu::always_inline]] void WriteCharAndAttribute(uint8_t character,
                                                    uint8_t attribute,
                                                    int count) {  // video service 09h
    const int start = cursor_.row * kColumns + cursor_.column;
    const int end = std::min(kCellCount, start + std::max(count, 0));
    rows_written_[static_cast<std::size_t>(cursor_.row)] = 1;
    if (std::max(count, 0) > kColumns - cursor_.column) {  // on to the following rows
      changes_.Write(cursor_.row + 1, (end - 1) / kColumns);
    }
    for (int linear = start; linear < end; ++linear) {
      WriteCell(linear, character, attribute);
    }
  }
  void TeletypeOutput(uint8_t character);                       // video service 0Eh
  void ScrollWindowUp(int lines, Rect window, uint8_t fill);    // video service 06h
  void ScrollWindowDown(int lines, Rect window, uint8_t fill);  // video service 07h

  // --- Screen memory and the display status register ---
  // Stores one cell word (character low, attribute high) at an offset of a
  // segment; only the segment of the current mode's adapter is shown.
  void StoreScreenWord(uint16_t segment, uint16_t offset, uint16_t word);
  // Reads a display status port; bit 0 alternates between reads so that
  // retrace waits always end.
  uint8_t ReadStatusPort(uint16_t port);

  // --- Keyboard services ---
  Key ReadKey();                 // keyboard service 00h: wait for and remove a key
  std::optional<Key> PeekKey();  // keyboard service 01h: the waiting key, if any
  // Waits until a key is waiting and returns it without removing it.
  Key WaitForWaitingKey();
  // Removes every waiting key, typed-ahead ones included.
  void FlushKeys();

  // --- Time of day ---
  uint32_t ReadTickCount();  // time service 00h
  // Waits until the high word, or the low word masked with `mask`, of the
  // tick count differs from its value now; returns the new count.
  uint32_t WaitForTickChange(uint16_t mask);

  // --- DOS services ---
  // Writes text up to its `$` (never past the span) through the console.  // DOS 09h
  void DisplayString(std::span<const uint8_t> text);
  void DisplayString(const char* text);
  std::optional<int> CreateFile(const std::string& path);  // DOS 3Ch
  std::optional<int> OpenFile(const std::string& path);    // DOS 3Dh, mode 2
  // Writes all the bytes unless an error stops it; returns the count written.  // DOS 40h
  long WriteFile(int handle, std::span<const uint8_t> bytes);
  // False when the written bytes did not all reach their place.  // DOS 3Eh
  bool CloseFile(int handle);
  // Why the last file service that failed did, as the host says it.  // DOS 59h
  std::string FileError() const { return files_.FileError(); }
  [[noreturn]] void Terminate(int code);  // DOS 4Ch and interrupt 20h
  // The same end, for a program that then returns to its caller itself
  // instead of being unwound by ProgramTerminated: the screen is shown and
  // the program counts as ended.
  void EndProgram(int code);

  // The environment block: NUL-terminated NAME=value strings, an empty one last.
  std::vector<uint8_t> EnvironmentBlock() const;
  // How a command reaches the interpreter on the host's system.
  CommandStyle InterpreterStyle() const { return programs_.Style(); }

  // DOS 4Bh, subfunction 00h: loads and runs a program with its arguments and
  // waits for it. The screen is shown first, so that the program starts on
  // it; what the program prints where the host cannot hand it the terminal
  // comes through the console at the cursor.
  ExecOutcome LoadAndExecute(const std::string& program, const std::vector<std::string>& arguments);

 private:
  // The console as a child process's output reaches it: teletype output.
  class TeletypeConsole : public ConsoleSink {
   public:
    explicit TeletypeConsole(Machine& machine) : machine_(machine) {}
    void Put(uint8_t byte) override { machine_.TeletypeOutput(byte); }

   private:
    Machine& machine_;
  };

  void Present();
  [[gnu::always_inline]] void WriteCell(int linear, uint8_t character, uint8_t attribute) {
    if (linear >= 0 && linear < kCellCount) {
      cells_[static_cast<std::size_t>(linear)] = Cell{character, attribute};
    }
  }
  enum class ScrollDirection { kUp, kDown };
  void ScrollWindow(int lines, Rect window, uint8_t fill, ScrollDirection direction);
  void LineFeed();

  Keyboard& keyboard_;
  Clock& clock_;
  Display& display_;
  Files& files_;
  Programs& programs_;
  std::array<Cell, kCellCount> cells_{};
  ScreenChanges changes_;
  // The rows a cell was written to since the screen was last presented,
  // beside changes_: the writes of single cells mark them, a store each.
  std::array<uint32_t, kRows> rows_written_{};
  uint32_t RowsWritten() const {
    uint32_t rows = 0;
    for (int row = 0; row < kRows; ++row) {
      rows |= rows_written_[static_cast<std::size_t>(row)] << row;
    }
    return rows;
  }
  CursorPosition cursor_{};
  KeyBuffer keys_;
  uint8_t status_toggle_ = 0;
  uint64_t waits_ = 0;
  bool ended_ = false;
  int exit_code_ = 0;
  TeletypeConsole console_{*this};
};

// The printer port a DOS device name stands for (LPT1, LPT2, PRN; any case,
// an optional trailing colon), or 0 for an ordinary file name.
int PrinterPortOf(const std::string& name);

}  // namespace foliant::platform
