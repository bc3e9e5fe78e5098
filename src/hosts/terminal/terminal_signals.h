// The signals that concern a program holding the terminal: the ones that end
// it (the terminal is given back first) and the ones that wake its waits.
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
  // Installs the handlers: SIGINT, SIGTERM, SIGHUP and SIGQUIT (unless the
  // process was started with them ignored) and the crash signals SIGSEGV,
  // SIGABRT, SIGBUS and SIGFPE give the terminal back, then end the process
  // by the same signal; SIGWINCH and SIGCONT wake the host.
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
  };
  // The wake-ups that arrived since the last call.
  Wakeups TakeWakeups();

  // What a handler writes to give the screen back before it restores the
  // saved settings; at most kMaxRestoreBytes.
  static constexpr std::size_t kMaxRestoreBytes = 512;
  void SetRestoreBytes(std::string_view bytes);
  // While a child process has the terminal, the handlers leave it alone.
  void SetHandedOver(bool handed_over);

 private:
  TerminalSignals(int wake_read, int wake_write);
  void Uninstall();

  int wake_read_;
  int wake_write_;
};

}  // namespace foliant::terminal
