// The signals that concern a program holding the terminal: the ones that end
// it (the terminal is given back first), the one that suspends it, and the
// ones that wake its waits.
#pragma once

#include <termios.h>

#include <memory>
#include <string_view>

namespace foliant::terminal {

// Installed while a terminal host holds the terminal; one at a time. The
// handlers are the only code that reads its state, which therefore lives in
// one process-wide record.
class TerminalSignals {
 public:
  // Installs the handlers:
  // - every signal whose default action ends the process: SIGINT, SIGTERM,
  //   SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGPOLL, SIGPROF,
  //   SIGVTALRM, SIGXCPU, SIGXFSZ, SIGSTKFLT, SIGPWR and the real-time
  //   signals (each unless the process was started with it ignored), and the
  //   crash signals SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS and
  //   SIGTRAP, give the terminal back, then end the process by the same
  //   signal. While a command has the terminal (SetHandedOver), an ending
  //   signal other than a crash is passed on to the command instead, and the
  //   process ends by it once the command has ended (PendingEnd);
  // - SIGTSTP (unless started ignored) asks the host to suspend;
  // - SIGWINCH and SIGCONT wake the host.
  static std::unique_ptr<TerminalSignals> Install(int terminal_fd,
                                                  int output_fd,
                                                  const termios& saved);
  ~TerminalSignals();
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // Readable when a wake-up has arrived.
  int wake_fd() const { return wake_read_; }
  struct Wakeups {
    bool resized = false;
    bool continued = false;
    bool suspend = false;  // SIGTSTP came
  };
  // The wake-ups that arrived since the last call.
  Wakeups TakeWakeups();

  // What a handler writes to give the screen back before it restores the
  // saved settings; at most kMaxRestoreBytes.
  static constexpr std::size_t kMaxRestoreBytes = 512;
  void SetRestoreBytes(std::string_view bytes);
  // While a child process has the terminal, the handlers leave it alone.
  void SetHandedOver(bool handed_over);
  // The ending signal that came while a command had the terminal, or 0.
  int PendingEnd() const;
  // Ends the process by a signal, as its default action does; the caller
  // has given the terminal back.
  [[noreturn]] static void EndBy(int signal_number);

  // Whether the process may stop itself as a job: SIGTSTP was not ignored
  // when it started.
  bool CanSuspend() const;
  // Stops the process's group as SIGTSTP does and returns once it has been
  // continued; the caller has given the terminal back first.
  void StopAsAJob();

 private:
  TerminalSignals(int wake_read, int wake_write);
  void Uninstall();

  int wake_read_;
  int wake_write_;
};

}  // namespace foliant::terminal
