// Child processes for the run escape: on the real terminal, or with their
// output captured for the headless screen.
//
// A child is the program itself (no shell is put in between), with `program`
// as its path (not searched for on PATH, as DOS does not search for the
// interpreter either) and its first argument, then `arguments`. It inherits
// the process's environment and its standard error, has every signal at its
// default disposition and none blocked, and sees no descriptor of ours beyond
// the standard three. The viewer ignores SIGINT and SIGQUIT while it waits, as
// a shell does for a command it runs: Ctrl+C is the child's.
//
// kRan means the program was started and has ended, however it ended (a
// failure, a signal); kNotStarted means it could not be started at all.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"

namespace foliant::os {

// Runs a program on the process's own standard streams and waits for it. The
// caller hands the terminal over in its normal mode first. When the process
// is the terminal's foreground, the child gets a process group of its own as
// the terminal's foreground, as a job-control shell gives its commands; the
// foreground comes back, with the terminal's modes as they were handed over,
// when the child ends. A child that stops (Ctrl+Z) is continued at once: the
// viewer has no jobs to switch to, and a stopped child would hold the
// terminal.
platform::ExecOutcome RunChildOnTerminal(const std::string& program,
                                         const std::vector<std::string>& arguments);

// Runs a program with no standard input (/dev/null) and hands every byte it
// writes to standard output and standard error to the console sink. The
// child leads a session of its own, without the terminal (as a headless run
// has none to give it); Ctrl+C and Ctrl+\ typed on the terminal are passed
// on to it, other SIGINT and SIGQUIT are ignored while it runs. SIGTERM and
// SIGHUP (unless ignored) are passed on to it too, and once it has ended the
// process ends by that signal.
//
// The output is read until its last writer has closed it, or, once the
// program itself has ended, until it has been quiet for kOutputGraceMs: a
// background job the program left (`sleep 100 &`) may hold the output open
// for ever. Then the program is waited for, and what is left of its session
// (such background jobs) gets SIGTERM, and SIGKILL after kLeftoverGraceMs
// if it is still there; a process that left the session on purpose (a
// daemon) is beyond reach and stays.
inline constexpr int kOutputGraceMs = 200;
inline constexpr int kLeftoverGraceMs = 500;
platform::ExecOutcome RunChildCapturing(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        platform::ConsoleSink& console);

// Passes a signal on to the child that the process waits for in one of the
// functions above (to its whole process group when it leads one); false when
// there is none. Async-signal-safe: signal handlers call it, so that a viewer
// asked to end while a command runs ends the command too.
bool PassSignalToChild(int signal_number);

// Hands the text a host program writes on to a console the way a terminal
// shows it: a lone LF (one that does not follow a CR) acts as CR LF.
class NewLineConsole : public platform::ConsoleSink {
 public:
  explicit NewLineConsole(platform::ConsoleSink& console) : console_(console) {}
  void Put(uint8_t byte) override;

 private:
  platform::ConsoleSink& console_;
  uint8_t previous_ = 0;
};

// The Programs role where there is no terminal to hand over (a headless
// run): the environment it was given, and children run with their output
// captured (RunChildCapturing) onto the console, a lone LF as CR LF.
class CapturedPrograms final : public platform::Programs {
 public:
  explicit CapturedPrograms(std::vector<std::string> environment)
      : environment_(std::move(environment)) {}
  std::vector<std::string> Environment() const override { return environment_; }
  platform::ExecOutcome Execute(const std::string& program,
                                const std::vector<std::string>& arguments,
                                platform::ConsoleSink& console) override;

 private:
  std::vector<std::string> environment_;
};

}  // namespace foliant::os
