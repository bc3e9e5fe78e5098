// What a host supplies to the text-mode machine: keys, time, files, presentation.
//
// The machine holds all the logic of the firmware and DOS services; a host only
// feeds it (keys, the tick count, waiting, files, child processes) and shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/key_buffer.h"
#include "platform/machine_types.h"

namespace foliant::platform {

class Machine;

// Thrown by a host when the session it serves is over (the key script has run
// out, the terminal went away). It unwinds the viewer from wherever it waits.
struct HostStopped {};

// Where the text written by a child process goes, one byte at a time.
class ConsoleSink {
 public:
  virtual ~ConsoleSink() = default;
  virtual void Put(uint8_t byte) = 0;
};

enum class ExecOutcome { kRan, kNotStarted };

class Host {
 public:
  virtual ~Host() = default;

  // The video mode the display reports.
  virtual uint8_t VideoMode() const = 0;

  // Why the machine polls: to top its buffer up after a removal, or because
  // the program checks for a key (the only poll after which a host may end
  // the session by throwing HostStopped).
  enum class Poll { kTopUp, kCheck };
  // Moves keys that have arrived into the buffer without waiting.
  virtual void PollKeys(KeyBuffer& buffer, Poll reason) = 0;
  // Waits until at least one key is in the buffer. May throw HostStopped.
  virtual void WaitForKeys(KeyBuffer& buffer) = 0;
  // Drops every key typed but not yet moved into the buffer.
  virtual void DiscardTypedAhead() = 0;
  // The buffer has just become empty through a removal.
  virtual void BufferEmptied() {}

  // The tick count since midnight (about 18.2 ticks a second).
  virtual uint32_t Ticks() = 0;
  // Sleeps until the tick count reaches the given value, or has wrapped.
  virtual void SleepUntilTick(uint32_t tick) = 0;

  // Shows the screen; called whenever the machine waits.
  virtual void Present(const Machine& machine) = 0;
  virtual void Beep() = 0;

  // Files: a handle of 0 or more, or -1 on failure.
  virtual int CreateFile(const std::string& path) = 0;
  virtual int OpenFile(const std::string& path) = 0;
  // A printer port: 1 or 2.
  virtual int OpenPrinter(int port) = 0;
  // Writes as much as it can; returns the count written, or -1 on error.
  virtual long WriteFile(int handle, std::span<const uint8_t> bytes) = 0;
  virtual void CloseFile(int handle) = 0;

  // The process environment as NAME=value strings.
  virtual std::vector<std::string> Environment() const = 0;
  // Runs a program with arguments (the program's path is its own first
  // argument, `arguments` follow) and waits for it; what it prints goes to
  // the console sink where the host cannot hand it the real terminal.
  virtual ExecOutcome Execute(const std::string& program,
                              const std::vector<std::string>& arguments,
                              ConsoleSink& console) = 0;
};

}  // namespace foliant::platform
