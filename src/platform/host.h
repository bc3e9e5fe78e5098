// What a host supplies to the text-mode machine, in the five roles the machine
// uses: the keyboard, the clock, the display, files and printers, programs.
//
// The machine holds all the logic of the firmware and DOS services; a host only
// feeds it (keys, the tick count, waiting, files, child processes) and shows it.
//
// A host may end the run by throwing HostStopped only where the program waits
// with nothing to do: CheckForKeys and WaitForKeys with the buffer empty, and
// SleepUntilTick (the key script has run out, the terminal went away, a signal
// asked the viewer to end). Everywhere else a host returns normally, so the
// machine's own state is never left half changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/key_buffer.h"
#include "platform/machine_types.h"

namespace foliant::platform {

class Machine;

// Thrown by a host when the session it serves is over. It unwinds the viewer
// from wherever it waits.
struct HostStopped {};

// The keys typed on the host's keyboard, moved into the machine's buffer.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Tops the buffer up with keys that have arrived, without waiting.
  virtual void PollKeys(KeyBuffer& buffer) = 0;
  // The program looks for a key without waiting: as PollKeys, and the host
  // may stop the run here when the buffer stays empty.
  virtual void CheckForKeys(KeyBuffer& buffer) = 0;
  // Waits until at least one key is in the buffer. May stop the run.
  virtual void WaitForKeys(KeyBuffer& buffer) = 0;
  // Drops every key typed but not yet moved into the buffer.
  virtual void DiscardTypedAhead() = 0;
  // The buffer has just become empty through a removal.
  virtual void BufferEmptied() {}
};

// The time of day, in ticks of the PC's timer.
class Clock {
 public:
  virtual ~Clock() = default;
  // The tick count since midnight (about 18.2 ticks a second), below
  // kTicksPerDay.
  virtual uint32_t Ticks() = 0;
  // Sleeps until the tick count next reaches `tick` (below kTicksPerDay): a
  // count below the count now comes after midnight. A clock that is set back
  // may end the sleep early. May stop the run.
  virtual void SleepUntilTick(uint32_t tick) = 0;
};

// The screen as the host shows it.
class Display {
 public:
  virtual ~Display() = default;
  // The video mode the display reports.
  virtual uint8_t VideoMode() const = 0;
  // Shows the screen; called whenever the machine waits.
  virtual void Present(const Machine& machine) = 0;
  virtual void Beep() = 0;
};

// Files and printer ports for the DOS file services.
class Files {
 public:
  virtual ~Files() = default;
  // A handle of 0 or more, or -1 on failure.
  virtual int CreateFile(const std::string& path) = 0;
  virtual int OpenFile(const std::string& path) = 0;
  // A printer port: 1 or 2.
  virtual int OpenPrinter(int port) = 0;
  // Writes as much as it can; returns the count written, or -1 on error.
  virtual long WriteFile(int handle, std::span<const uint8_t> bytes) = 0;
  // Ends the writing. False when what was written has not all reached its
  // place; a file that was there then keeps what it held before.
  virtual bool CloseFile(int handle) = 0;
  // Why the last of these calls that failed did, in a few words for the
  // reader ("No space left on device"): the host's own text.
  virtual std::string FileError() const = 0;
};

// Where the text written by a child process goes, one byte at a time.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void Put(uint8_t byte) = 0;
};

enum class ExecOutcome { kRan, kNotStarted };

// How the host's system hands a command to the interpreter that COMSPEC
// names: as POSIX shells take it (PROGRAM -c COMMAND, one argument each), or
// as Windows command interpreters do (PROGRAM /c COMMAND, on one command line
// that the interpreter takes apart itself).
enum class CommandStyle : uint8_t { kPosix, kWindows };

// The environment and the programs that a run escape starts.
class Programs {
 public:
  virtual ~Programs() = default;
  // The process environment as NAME=value strings.
  virtual std::vector<std::string> Environment() const = 0;
  virtual CommandStyle Style() const { return CommandStyle::kPosix; }
  // Runs a program with arguments (the program's path is its own first
  // argument, `arguments` follow) and waits for it; what it prints goes to
  // the console sink where the host cannot hand it the real terminal. The
  // machine presents its screen just before.
  virtual ExecOutcome Execute(const std::string& program,
                              const std::vector<std::string>& arguments,
                              ConsoleSink& console) = 0;
};

// A host plays the five roles, each through an object it holds: one of its
// own (the terminal's keyboard, clock and screen) or a service of the
// operating system's that plays the whole role (os::HostFiles for files and
// printer ports), rather than one that passes each call on. The machine asks
// for each role once, when it is made.
class Host {
 public:
  virtual ~Host() = default;
  virtual Keyboard& keyboard() = 0;
  virtual Clock& clock() = 0;
  virtual Display& display() = 0;
  virtual Files& files() = 0;
  virtual Programs& programs() = 0;
};

}  // namespace foliant::platform
