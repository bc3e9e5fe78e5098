#include "os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <span>
#include <utility>

#include "os/descriptor.h"

namespace foliant::os {

namespace {

// The child being waited for, which PassSignalToChild reads in signal
// handlers: process-wide, as signal dispositions are. It is written with every
// signal blocked, from the fork on, and cleared before the child is reaped, so
// that a handler never signals a number that may have gone to another process.
struct WaitedChild {
  volatile sig_atomic_t pid = 0;
  volatile sig_atomic_t leads_group = 0;
  // An ending signal (SIGTERM, SIGHUP) passed on to a captured child, which
  // the process ends by once the child has ended; or 0.
  volatile sig_atomic_t pending_end = 0;
};
WaitedChild g_waited;

// Every signal held back for a scope.
class AllSignalsBlocked {
 public:
  AllSignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_SETMASK, &all, &old_);
  }
  AllSignalsBlocked(const AllSignalsBlocked&) = delete;
  AllSignalsBlocked& operator=(const AllSignalsBlocked&) = delete;
  ~AllSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_{};
};

int64_t MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Moves a descriptor above the standard three, so that setting up the
// child's standard streams cannot overwrite it: a process started with one of
// them closed gets such low numbers from pipe2.
Descriptor AboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) {
    return Descriptor(fd);
  }
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return Descriptor(moved);
}

struct Pipe {
  Descriptor read_end;
  Descriptor write_end;
};

// A pipe whose ends close at exec; nullopt when none can be made.
std::optional<Pipe> MakePipe() {
  std::array<int, 2> fds{};
  if (pipe2(fds.data(), O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  Pipe made{AboveStandardStreams(fds[0]), AboveStandardStreams(fds[1])};
  if (made.read_end.get() < 0 || made.write_end.get() < 0) {
    return std::nullopt;
  }
  return made;
}

// The argument vector, built before the fork: after it the child makes only
// calls that are safe between fork and exec.
class ArgumentVector {
 public:
  ArgumentVector(const std::string& program, const std::vector<std::string>& arguments)
      : strings_(1, program) {
    strings_.insert(strings_.end(), arguments.begin(), arguments.end());
    for (std::string& text : strings_) {
      pointers_.push_back(text.data());
    }
    pointers_.push_back(nullptr);
  }

  const char* path() const { return strings_.front().c_str(); }
  char* const* argv() const { return pointers_.data(); }

 private:
  std::vector<std::string> strings_;
  std::vector<char*> pointers_;
};

// What the child sets up between fork and exec.
struct ChildSetup {
  int terminal = -1;         // the terminal to take the foreground of, or -1
  bool own_session = false;  // a session of its own, without the terminal
  int output = -1;           // where standard output and error go, or -1 to keep them
  int exec_error = -1;       // where the child reports a failed exec
  int descriptors = 0;       // the process's limit of descriptors
};

// A descriptor onto a standard stream; the target keeps no close-at-exec flag.
bool PlaceOn(int fd, int target) {
  if (fd == target) {
    return fcntl(fd, F_SETFD, 0) == 0;
  }
  return dup2(fd, target) == target;
}

// Runs in the child after the fork: only async-signal-safe calls from here on.
[[noreturn]] void StartChild(const ArgumentVector& command, const ChildSetup& setup) {
  // Nothing is delivered while the dispositions change and the foreground
  // moves (taking the foreground from the background raises SIGTTOU).
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  sigemptyset(&standard.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    sigaction(signal_number, &standard, nullptr);  // SIGKILL, SIGSTOP and unused numbers refuse
  }
  bool ready = true;
  if (setup.terminal >= 0) {
    ready = setpgid(0, 0) == 0 && tcsetpgrp(setup.terminal, getpgrp()) == 0;
  } else if (setup.own_session) {
    ready = setsid() >= 0;
  }
  if (ready && setup.output >= 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    ready = nothing >= 0 && PlaceOn(nothing, STDIN_FILENO) &&
            PlaceOn(setup.output, STDOUT_FILENO) && PlaceOn(setup.output, STDERR_FILENO);
  }
  if (ready) {
    // None of the viewer's own descriptors reach the program.
    // close_range through its system call: musl has no function for it.
    constexpr unsigned kCloseRangeCloexec = 1U << 2;  // CLOSE_RANGE_CLOEXEC
    if (syscall(SYS_close_range, STDERR_FILENO + 1, ~0U, kCloseRangeCloexec) != 0) {
      for (int fd = STDERR_FILENO + 1; fd < setup.descriptors; ++fd) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
      }
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(command.path(), command.argv());
  }
  const int error = errno;
  [[maybe_unused]] const ssize_t reported = write(setup.exec_error, &error, sizeof error);
  _exit(127);
}

// Passes on SIGINT and SIGQUIT that the terminal sent (Ctrl+C, Ctrl+\\) to a
// child that is not in the terminal's foreground with the viewer.
void PassTerminalSignal(int signal_number, siginfo_t* info, void*) {
  if (info != nullptr && info->si_code == SI_KERNEL) {
    const int saved_errno = errno;
    PassSignalToChild(signal_number);
    errno = saved_errno;
  }
}

// Passes SIGTERM or SIGHUP on to a captured child, which would not get the
// terminal's hang-up in a session of its own, and notes it for the end.
void PassEndingSignal(int signal_number) {
  const int saved_errno = errno;
  if (g_waited.pending_end == 0) {
    g_waited.pending_end = signal_number;
  }
  PassSignalToChild(signal_number);
  errno = saved_errno;
}

// What SIGINT and SIGQUIT do to the viewer while it waits for a child.
enum class Interrupts : uint8_t {
  kIgnore,        // as a shell does: the terminal sends them to the child itself
  kPassTerminal,  // the terminal's are passed on to the child; others are ignored
};

// Ignores (or passes on) SIGINT and SIGQUIT and holds back SIGCHLD while the
// viewer waits for a child, as a shell does; restores them when it goes out
// of scope.
class WaitingSignals {
 public:
  explicit WaitingSignals(Interrupts interrupts = Interrupts::kIgnore) {
    struct sigaction action {};
    if (interrupts == Interrupts::kIgnore) {
      action.sa_handler = SIG_IGN;
    } else {
      action.sa_sigaction = PassTerminalSignal;
      action.sa_flags = SA_SIGINFO | SA_RESTART;
    }
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &interrupt_);
    sigaction(SIGQUIT, &action, &quit_);
    if (interrupts == Interrupts::kPassTerminal) {
      // SIGTERM and SIGHUP go on to the child, unless they were ignored.
      struct sigaction ending {};
      ending.sa_handler = PassEndingSignal;
      ending.sa_flags = SA_RESTART;
      sigemptyset(&ending.sa_mask);
      for (std::size_t slot = 0; slot < kEndingSignals.size(); ++slot) {
        sigaction(kEndingSignals[slot], nullptr, &ending_[slot]);
        replaced_[slot] = ending_[slot].sa_handler != SIG_IGN &&
                          sigaction(kEndingSignals[slot], &ending, nullptr) == 0;
      }
    }
    sigset_t child;
    sigemptyset(&child);
    sigaddset(&child, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child, &mask_);
  }
  WaitingSignals(const WaitingSignals&) = delete;
  WaitingSignals& operator=(const WaitingSignals&) = delete;
  ~WaitingSignals() {
    sigaction(SIGINT, &interrupt_, nullptr);
    sigaction(SIGQUIT, &quit_, nullptr);
    for (std::size_t slot = 0; slot < kEndingSignals.size(); ++slot) {
      if (replaced_[slot]) {
        sigaction(kEndingSignals[slot], &ending_[slot], nullptr);
      }
    }
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  static constexpr std::array<int, 2> kEndingSignals{SIGTERM, SIGHUP};

  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
  std::array<struct sigaction, kEndingSignals.size()> ending_{};
  std::array<bool, kEndingSignals.size()> replaced_{};
  sigset_t mask_{};
};

// Reads everything until the other end is closed.
template <typename Consume>
void ReadUntilClosed(int fd, Consume consume) {
  std::array<uint8_t, 4096> buffer{};
  for (;;) {
    const ssize_t count = read(fd, buffer.data(), buffer.size());
    if (count > 0) {
      consume(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
    } else if (count == 0 || errno != EINTR) {
      return;
    }
  }
}

// A started child, waited for at the latest when it goes out of scope, so that
// no child is left unreaped on any way out.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Wait(false); }

  pid_t pid() const { return pid_; }

  // Whether the child has ended (it is not reaped yet).
  bool Ended() const {
    siginfo_t info{};
    return pid_ <= 0 ||
           (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid_);
  }

  // Waits for the child to end. A child that stops is continued when
  // `continue_stopped` says so (its process group is its own). The end is
  // seen first without reaping the child, so that the record of the waited
  // child is cleared while its number is still its own.
  void Wait(bool continue_stopped) {
    while (pid_ > 0) {
      siginfo_t info{};
      const int seen = waitid(P_PID, static_cast<id_t>(pid_), &info,
                              WEXITED | WNOWAIT | (continue_stopped ? WSTOPPED : 0));
      if (seen != 0 && errno == EINTR) {
        continue;
      }
      if (seen == 0 && (info.si_code == CLD_STOPPED || info.si_code == CLD_TRAPPED)) {
        // Take the stop's report, then let the child go on.
        waitid(P_PID, static_cast<id_t>(pid_), &info, WSTOPPED | WNOHANG);
        kill(-pid_, SIGCONT);
        continue;
      }
      const AllSignalsBlocked blocked;
      if (g_waited.pid == pid_) {
        g_waited.pid = 0;
      }
      int status = 0;
      while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

 private:
  pid_t pid_;
};

// Starts a child and learns whether its exec succeeded: the exec closes the
// error pipe, and a failure writes its number into it.
std::optional<pid_t> Start(const ArgumentVector& command, ChildSetup setup) {
  std::optional<Pipe> error_pipe = MakePipe();
  if (!error_pipe) {
    return std::nullopt;
  }
  setup.exec_error = error_pipe->write_end.get();
  setup.descriptors = static_cast<int>(std::min(sysconf(_SC_OPEN_MAX), 1L << 16));
  pid_t pid = -1;
  {
    // A signal that comes from here on finds the child in the record.
    const AllSignalsBlocked blocked;
    pid = fork();
    if (pid == 0) {
      StartChild(command, setup);
    }
    if (pid > 0) {
      // Both sides make the group, so that it is there whichever runs first.
      if (setup.terminal >= 0) {
        setpgid(pid, pid);
      }
      g_waited.leads_group = setup.terminal >= 0 || setup.own_session ? 1 : 0;
      g_waited.pid = pid;
    }
  }
  if (pid < 0) {
    return std::nullopt;
  }
  error_pipe->write_end.Close();
  bool failed = false;
  ReadUntilClosed(error_pipe->read_end.get(),
                  [&failed](std::span<const uint8_t>) { failed = true; });
  if (failed) {
    Child(pid).Wait(false);
    return std::nullopt;
  }
  return pid;
}

// Readable when a process has ended (a pidfd), or -1 where there is none.
Descriptor EndWatch(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
    return Descriptor(static_cast<int>(fd));
  }
#endif
  return Descriptor();
}

// Reads a child's output until it is closed, or until the child has ended
// and the output has been quiet for kOutputGraceMs since then.
template <typename Consume>
void ReadOutput(int fd, const Child& child, Consume consume) {
  // Without a pidfd the end is looked for this often.
  constexpr int kEndCheckMs = 50;
  const Descriptor end_watch = EndWatch(child.pid());
  std::array<uint8_t, 4096> buffer{};
  bool ended = false;
  int64_t quiet_since = 0;
  for (;;) {
    int timeout_ms = end_watch.get() >= 0 ? -1 : kEndCheckMs;
    if (ended) {
      timeout_ms =
          static_cast<int>(std::max<int64_t>(quiet_since + kOutputGraceMs - MonotonicMs(), 0));
    }
    pollfd fds[2] = {{fd, POLLIN, 0}, {end_watch.get(), POLLIN, 0}};
    const int ready = poll(fds, !ended && end_watch.get() >= 0 ? 2 : 1, timeout_ms);
    if (ready < 0 && errno != EINTR) {
      return;
    }
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t count = read(fd, buffer.data(), buffer.size());
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        return;
      }
      if (count > 0) {
        consume(std::span<const uint8_t>(buffer.data(), static_cast<std::size_t>(count)));
        quiet_since = MonotonicMs();
      }
    }
    if (!ended && child.Ended()) {
      ended = true;
      quiet_since = MonotonicMs();
    } else if (ended && MonotonicMs() - quiet_since >= kOutputGraceMs) {
      return;
    }
  }
}

// Ends what is left of a captured child's session once it has been reaped:
// the session's number stays its own while any process is left in it.
void EndLeftovers(pid_t leader) {
  constexpr int kCheckMs = 10;
  if (kill(-leader, SIGTERM) != 0) {
    return;  // nothing is left
  }
  const int64_t deadline = MonotonicMs() + kLeftoverGraceMs;
  while (MonotonicMs() < deadline) {
    if (kill(-leader, 0) != 0) {
      return;
    }
    poll(nullptr, 0, kCheckMs);
  }
  kill(-leader, SIGKILL);
}

// The first standard stream that is a terminal, or -1.
int TerminalStream() {
  for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (isatty(fd) != 0) {
      return fd;
    }
  }
  return -1;
}

// Takes the terminal's foreground back and puts its modes back as they were
// handed over, whatever the child did with them. The viewer is in the
// background until then, where changing either would stop it with SIGTTOU.
void TakeTerminalBack(int terminal, const std::optional<termios>& modes) {
  sigset_t stop_on_output;
  sigemptyset(&stop_on_output);
  sigaddset(&stop_on_output, SIGTTOU);
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &stop_on_output, &previous);
  tcsetpgrp(terminal, getpgrp());
  if (modes) {
    tcsetattr(terminal, TCSADRAIN, &*modes);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

}  // namespace

platform::ExecOutcome RunChildOnTerminal(const std::string& program,
                                         const std::vector<std::string>& arguments) {
  const ArgumentVector command(program, arguments);
  const int terminal = TerminalStream();
  std::optional<termios> modes;
  if (termios current{}; terminal >= 0 && tcgetattr(terminal, &current) == 0) {
    modes = current;
  }
  // Without the foreground (a viewer in the background, or with no terminal)
  // the child stays in the viewer's process group, so that the shell's job
  // control covers both, and the terminal is not the viewer's to touch.
  const bool foreground = terminal >= 0 && tcgetpgrp(terminal) == getpgrp();
  const WaitingSignals signals;
  const std::optional<pid_t> pid =
      Start(command, ChildSetup{.terminal = foreground ? terminal : -1});
  if (pid) {
    Child(*pid).Wait(foreground);
  }
  if (foreground) {
    TakeTerminalBack(terminal, modes);
  }
  return pid ? platform::ExecOutcome::kRan : platform::ExecOutcome::kNotStarted;
}

namespace {

// The captured run itself, with the signals already seen to.
platform::ExecOutcome RunCapturedChild(const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       platform::ConsoleSink& console) {
  const ArgumentVector command(program, arguments);
  std::optional<Pipe> output = MakePipe();
  if (!output) {
    return platform::ExecOutcome::kNotStarted;
  }
  const std::optional<pid_t> pid =
      Start(command, ChildSetup{.own_session = true, .output = output->write_end.get()});
  output->write_end.Close();
  if (!pid) {
    return platform::ExecOutcome::kNotStarted;
  }
  Child child(*pid);
  // Declared after the child, so that on any way out the output closes first:
  // a child still writing then gets SIGPIPE instead of blocking the wait.
  Descriptor reading = std::move(output->read_end);
  ReadOutput(reading.get(), child, [&console](std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) {
      console.Put(byte);
    }
  });
  reading.Close();
  child.Wait(false);
  EndLeftovers(*pid);
  return platform::ExecOutcome::kRan;
}

}  // namespace

// A SIGTERM or SIGHUP that came while the child ran has gone on to it; now
// that it has ended, the process ends by the signal (or hands it to whatever
// handled it before).
platform::ExecOutcome RunChildCapturing(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        platform::ConsoleSink& console) {
  g_waited.pending_end = 0;
  platform::ExecOutcome outcome = platform::ExecOutcome::kNotStarted;
  {
    const WaitingSignals signals(Interrupts::kPassTerminal);
    outcome = RunCapturedChild(program, arguments, console);
  }
  if (const int ending = g_waited.pending_end; ending != 0) {
    g_waited.pending_end = 0;
    raise(ending);
  }
  return outcome;
}

bool PassSignalToChild(int signal_number) {
  const pid_t pid = g_waited.pid;
  if (pid <= 0) {
    return false;
  }
  // A child that is still making its session has no group yet.
  if (g_waited.leads_group == 0 || (kill(-pid, signal_number) != 0 && errno == ESRCH)) {
    kill(pid, signal_number);
  }
  return true;
}

void NewLineConsole::Put(uint8_t byte) {
  if (byte == platform::ascii::kLineFeed && previous_ != platform::ascii::kCarriageReturn) {
    console_.Put(platform::ascii::kCarriageReturn);
  }
  console_.Put(byte);
  previous_ = byte;
}

platform::ExecOutcome CapturedPrograms::Execute(const std::string& program,
                                                const std::vector<std::string>& arguments,
                                                platform::ConsoleSink& console) {
  NewLineConsole lines(console);
  return RunChildCapturing(program, arguments, lines);
}

}  // namespace foliant::os
