// A program on a pseudo-terminal of the benchmark's own: started with a given
// size and environment, typed at, and read back with the time of each byte.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace foliant::bench {

using Clock = std::chrono::steady_clock;

class ProgramOnPty {
 public:
  ProgramOnPty() = default;
  ~ProgramOnPty();
  ProgramOnPty(const ProgramOnPty&) = delete;
  ProgramOnPty& operator=(const ProgramOnPty&) = delete;

  // Starts argv[0] (a path) with exactly `environment` on a new pseudo-
  // terminal of rows x columns, its controlling terminal and its standard
  // input, output and error. The start time is taken just before the fork.
  bool Start(const std::vector<std::string>& argv,
             const std::vector<std::string>& environment,
             int rows,
             int columns);
  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

  // What one read until quiet brought: its bytes, the time of the last one.
  struct Burst {
    std::size_t bytes = 0;
    Clock::time_point last{};
  };
  // Reads what the program writes until nothing has come for `quiet`, or
  // until `longest` has passed.
  Burst ReadUntilQuiet(Clock::duration quiet, Clock::duration longest);
  // Everything the program has written so far.
  const std::string& output() const { return output_; }
  bool ended() const { return ended_; }

  // Writes bytes as typed keys; the time just before the write.
  Clock::time_point Type(std::string_view bytes);

  // Types the key that ends the program and waits for it to end; kills it
  // if it has not after `longest`. Its exit status, or -1.
  int Stop(std::string_view quit_key, Clock::duration longest = std::chrono::seconds(4));

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  Clock::time_point started_{};
  std::string output_;
  bool ended_ = false;
};

// From /proc: the peak resident set (VmHWM) in kilobytes, the CPU time used
// in clock ticks (utime + stime), and the context switches so far (each a
// sleep or a preemption: the wake-ups).
long PeakResidentKilobytes(pid_t pid);
long CpuTicks(pid_t pid);
long ContextSwitches(pid_t pid);
// The time the process has run on a processor, in nanoseconds, from the
// scheduler (/proc/PID/schedstat); -1 when the kernel does not say.
long long RunNanoseconds(pid_t pid);

}  // namespace foliant::bench
