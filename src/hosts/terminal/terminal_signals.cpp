#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace foliant::terminal {

namespace {

constexpr std::array<int, 4> kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr std::array<int, 4> kCrashSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE};
constexpr std::array<int, 2> kWakingSignals{SIGWINCH, SIGCONT};
constexpr std::size_t kHandledCount =
    kEndingSignals.size() + kCrashSignals.size() + kWakingSignals.size();

// Everything a handler needs, written by the host with the signals blocked.
struct SignalRecord {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t handed_over = 0;
  int terminal_fd = -1;
  int output_fd = -1;
  int wake_fd = -1;
  termios saved{};
  char restore[TerminalSignals::kMaxRestoreBytes] = {};
  std::size_t restore_length = 0;
  std::array<int, kHandledCount> signals{};
  std::array<struct sigaction, kHandledCount> previous{};
  std::array<bool, kHandledCount> replaced{};
};

SignalRecord g_record;

// Only async-signal-safe calls: write, tcsetattr, raise.
void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  if (g_record.armed != 0) {
    g_record.armed = 0;
    if (g_record.handed_over == 0) {
      std::size_t done = 0;
      while (done < g_record.restore_length) {
        const ssize_t count =
            write(g_record.output_fd, g_record.restore + done, g_record.restore_length - done);
        if (count <= 0 && errno != EINTR) {
          break;
        }
        done += count > 0 ? static_cast<std::size_t>(count) : 0;
      }
      tcsetattr(g_record.terminal_fd, TCSAFLUSH, &g_record.saved);
    }
  }
  // The handler was installed to run once: the signal now has its default
  // action, and raising it again ends the process as it would have.
  raise(signal_number);
  errno = saved_errno;
}

void OnWakingSignal(int signal_number) {
  const int saved_errno = errno;
  const char byte = signal_number == SIGCONT ? 'C' : 'W';
  if (write(g_record.wake_fd, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = saved_errno;
}

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number : g_record.signals) {
    sigaddset(&set, signal_number);
  }
  return set;
}

// Runs a change of the record with the handlers kept out.
template <typename Change>
void WithSignalsBlocked(Change change) {
  const sigset_t set = HandledSet();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  change();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace

TerminalSignals::TerminalSignals(int wake_read, int wake_write)
    : wake_read_(wake_read), wake_write_(wake_write) {}

std::unique_ptr<TerminalSignals> TerminalSignals::Install(int terminal_fd,
                                                          int output_fd,
                                                          const termios& saved) {
  if (g_record.installed != 0) {
    return nullptr;
  }
  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    return nullptr;
  }
  std::unique_ptr<TerminalSignals> signals(new TerminalSignals(pipe_fds[0], pipe_fds[1]));
  g_record.terminal_fd = terminal_fd;
  g_record.output_fd = output_fd;
  g_record.wake_fd = pipe_fds[1];
  g_record.saved = saved;
  g_record.restore_length = 0;
  g_record.handed_over = 0;
  g_record.armed = 1;
  g_record.installed = 1;
  std::size_t slot = 0;
  const auto install = [&slot](int signal_number, void (*handler)(int), int flags,
                               bool keep_ignored) {
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = flags;
    sigfillset(&action.sa_mask);
    g_record.signals[slot] = signal_number;
    sigaction(signal_number, nullptr, &g_record.previous[slot]);
    g_record.replaced[slot] = !(keep_ignored && g_record.previous[slot].sa_handler == SIG_IGN);
    if (g_record.replaced[slot]) {
      sigaction(signal_number, &action, nullptr);
    }
    ++slot;
  };
  for (int signal_number : kEndingSignals) {
    install(signal_number, OnEndingSignal, SA_RESETHAND | SA_NODEFER, true);
  }
  for (int signal_number : kCrashSignals) {
    install(signal_number, OnEndingSignal, SA_RESETHAND | SA_NODEFER, false);
  }
  for (int signal_number : kWakingSignals) {
    install(signal_number, OnWakingSignal, SA_RESTART, false);
  }
  return signals;
}

TerminalSignals::~TerminalSignals() {
  Uninstall();
  close(wake_read_);
  close(wake_write_);
}

void TerminalSignals::Uninstall() {
  WithSignalsBlocked([] {
    g_record.armed = 0;
    for (std::size_t slot = 0; slot < kHandledCount; ++slot) {
      if (g_record.replaced[slot]) {
        sigaction(g_record.signals[slot], &g_record.previous[slot], nullptr);
        g_record.replaced[slot] = false;
      }
    }
    g_record.installed = 0;
  });
}

TerminalSignals::Wakeups TerminalSignals::TakeWakeups() {
  Wakeups wakeups;
  char bytes[64];
  ssize_t count;
  while ((count = read(wake_read_, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      (bytes[i] == 'C' ? wakeups.continued : wakeups.resized) = true;
    }
  }
  return wakeups;
}

void TerminalSignals::SetRestoreBytes(std::string_view bytes) {
  WithSignalsBlocked([bytes] {
    const std::size_t length = std::min(bytes.size(), kMaxRestoreBytes);
    std::memcpy(g_record.restore, bytes.data(), length);
    g_record.restore_length = length;
  });
}

void TerminalSignals::SetHandedOver(bool handed_over) {
  WithSignalsBlocked([handed_over] { g_record.handed_over = handed_over ? 1 : 0; });
}

}  // namespace foliant::terminal
