#include "hosts/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "os/child_process.h"

namespace foliant::terminal {

namespace {

// The signals whose default action ends the process, but for the crash
// signals below and the real-time ones (numbered at run time).
constexpr int kEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP,  SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM,
    SIGPIPE,   SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// What a fault of the program itself raises: these end it at once, always.
constexpr int kCrashSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
constexpr int kWakingSignals[] = {SIGWINCH, SIGCONT};

// Everything a handler needs, written by the host with the signals blocked.
// All of it starts as zeros (the descriptors are set before any handler is
// installed), so that the record, with every signal's disposition, takes no
// room in the program's file.
struct SignalRecord {
  volatile sig_atomic_t installed = 0;
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t handed_over = 0;
  volatile sig_atomic_t pending_end = 0;
  int terminal_fd = 0;
  int output_fd = 0;
  int wake_fd = 0;
  termios saved{};
  char restore[TerminalSignals::kMaxRestoreBytes] = {};
  std::size_t restore_length = 0;
  // By signal number: the disposition before, and whether it was replaced.
  std::array<struct sigaction, NSIG> previous{};
  std::array<bool, NSIG> replaced{};
};

SignalRecord g_record;

bool IsCrashSignal(int signal_number) {
  return std::find(std::begin(kCrashSignals), std::end(kCrashSignals), signal_number) !=
         std::end(kCrashSignals);
}

void Wake(char byte) {
  if (write(g_record.wake_fd, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

// Only async-signal-safe calls: write, tcsetattr, sigaction, raise, kill.
void OnEndingSignal(int signal_number) {
  const int saved_errno = errno;
  if (g_record.handed_over != 0 && !IsCrashSignal(signal_number)) {
    // A command has the terminal: it gets the signal, and the viewer ends
    // by it once the command has ended and the terminal is back.
    if (g_record.pending_end == 0) {
      g_record.pending_end = signal_number;
    }
    os::PassSignalToChild(signal_number);
    errno = saved_errno;
    return;
  }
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
  // The signal is blocked while its handler runs: raised again with its
  // default action, it ends the process as it would have once the handler
  // returns.
  TerminalSignals::EndBy(signal_number);
}

void OnStopSignal(int) {
  const int saved_errno = errno;
  if (g_record.handed_over == 0) {
    Wake('Z');
  }
  errno = saved_errno;
}

void OnWakingSignal(int signal_number) {
  const int saved_errno = errno;
  Wake(signal_number == SIGCONT ? 'C' : 'W');
  errno = saved_errno;
}

sigset_t HandledSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    if (g_record.replaced[static_cast<std::size_t>(signal_number)]) {
      sigaddset(&set, signal_number);
    }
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

// Installs a handler with every signal blocked while it runs. A signal the
// process was started with ignored stays ignored when `keep_ignored` says so
// (nohup, a shell without job control).
struct sigaction HandlerAction(void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);
  return action;
}

void InstallHandler(int signal_number, void (*handler)(int), int flags, bool keep_ignored) {
  const auto slot = static_cast<std::size_t>(signal_number);
  sigaction(signal_number, nullptr, &g_record.previous[slot]);
  if (keep_ignored && g_record.previous[slot].sa_handler == SIG_IGN) {
    return;
  }
  const struct sigaction action = HandlerAction(handler, flags);
  g_record.replaced[slot] = sigaction(signal_number, &action, nullptr) == 0;
}

constexpr int kStopFlags = SA_RESTART;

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
  g_record.pending_end = 0;
  g_record.replaced.fill(false);
  g_record.armed = 1;
  g_record.installed = 1;
  for (int signal_number : kEndingSignals) {
    InstallHandler(signal_number, OnEndingSignal, 0, true);
  }
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number) {
    InstallHandler(signal_number, OnEndingSignal, 0, true);
  }
  for (int signal_number : kCrashSignals) {
    InstallHandler(signal_number, OnEndingSignal, 0, false);
  }
  InstallHandler(SIGTSTP, OnStopSignal, kStopFlags, true);
  for (int signal_number : kWakingSignals) {
    InstallHandler(signal_number, OnWakingSignal, SA_RESTART, false);
  }
  return signals;
}

TerminalSignals::~TerminalSignals() {
  Uninstall();
  close(wake_read_);
  close(wake_write_);
}

void TerminalSignals::Uninstall() {
  const sigset_t set = HandledSet();
  sigset_t old;
  sigprocmask(SIG_BLOCK, &set, &old);
  g_record.armed = 0;
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    const auto slot = static_cast<std::size_t>(signal_number);
    if (g_record.replaced[slot]) {
      sigaction(signal_number, &g_record.previous[slot], nullptr);
      g_record.replaced[slot] = false;
    }
  }
  g_record.installed = 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

TerminalSignals::Wakeups TerminalSignals::TakeWakeups() {
  Wakeups wakeups;
  char bytes[64];
  ssize_t count;
  while ((count = read(wake_read_, bytes, sizeof bytes)) > 0) {
    for (ssize_t i = 0; i < count; ++i) {
      switch (bytes[i]) {
        case 'C':
          wakeups.continued = true;
          break;
        case 'Z':
          wakeups.suspend = true;
          break;
        default:
          wakeups.resized = true;
          break;
      }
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

int TerminalSignals::PendingEnd() const {
  return g_record.pending_end;
}

void TerminalSignals::EndBy(int signal_number) {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(signal_number, &standard, nullptr);
  raise(signal_number);
  // Outside a handler the signal is not blocked and has ended the process by
  // now; inside one it ends it when the handler returns.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal_number);
}

bool TerminalSignals::CanSuspend() const {
  return g_record.replaced[SIGTSTP];
}

// The whole process group stops, as it does when the terminal sends SIGTSTP,
// so that a job of several processes stops as one. SIGTSTP goes back to its
// default action for the stop, and the handler comes back after it.
void TerminalSignals::StopAsAJob() {
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  sigaction(SIGTSTP, &standard, nullptr);
  kill(0, SIGTSTP);
  const struct sigaction handler = HandlerAction(OnStopSignal, kStopFlags);
  sigaction(SIGTSTP, &handler, nullptr);
}

}  // namespace foliant::terminal
