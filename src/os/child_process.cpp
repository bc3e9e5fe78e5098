#include "os/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <optional>
#include <span>
#include <utility>

namespace foliant::os {

namespace {

// A descriptor that is closed when it goes out of scope.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Descriptor() { Close(); }

  int get() const { return fd_; }
  void Close() {
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

 private:
  int fd_ = -1;
};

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
  int terminal = -1;    // the terminal to take the foreground of, or -1
  int output = -1;      // where standard output and error go, or -1 to keep them
  int exec_error = -1;  // where the child reports a failed exec
  int descriptors = 0;  // the process's limit of descriptors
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
  }
  if (ready && setup.output >= 0) {
    const int nothing = open("/dev/null", O_RDONLY);
    ready = nothing >= 0 && PlaceOn(nothing, STDIN_FILENO) &&
            PlaceOn(setup.output, STDOUT_FILENO) && PlaceOn(setup.output, STDERR_FILENO);
  }
  if (ready) {
    // None of the viewer's own descriptors reach the program.
    if (close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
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

// Ignores SIGINT and SIGQUIT and holds back SIGCHLD while the viewer waits
// for a child, as a shell does; restores them when it goes out of scope.
class WaitingSignals {
 public:
  WaitingSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &interrupt_);
    sigaction(SIGQUIT, &ignore, &quit_);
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
    sigprocmask(SIG_SETMASK, &mask_, nullptr);
  }

 private:
  struct sigaction interrupt_ {};
  struct sigaction quit_ {};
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

  // Waits for the child to end. A child that stops is continued when
  // `continue_stopped` says so (its process group is its own).
  void Wait(bool continue_stopped) {
    while (pid_ > 0) {
      int status = 0;
      const pid_t waited = waitpid(pid_, &status, continue_stopped ? WUNTRACED : 0);
      if (waited == pid_ && WIFSTOPPED(status)) {
        kill(-pid_, SIGCONT);
      } else if (waited == pid_ || errno != EINTR) {
        pid_ = -1;
      }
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
  const pid_t pid = fork();
  if (pid == 0) {
    StartChild(command, setup);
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

platform::ExecOutcome RunChildCapturing(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        platform::ConsoleSink& console) {
  const ArgumentVector command(program, arguments);
  std::optional<Pipe> output = MakePipe();
  if (!output) {
    return platform::ExecOutcome::kNotStarted;
  }
  const WaitingSignals signals;
  const std::optional<pid_t> pid = Start(command, ChildSetup{.output = output->write_end.get()});
  output->write_end.Close();
  if (!pid) {
    return platform::ExecOutcome::kNotStarted;
  }
  Child child(*pid);
  // Declared after the child, so that on any way out the output closes first:
  // a child still writing then gets SIGPIPE instead of blocking the wait.
  Descriptor reading = std::move(output->read_end);
  ReadUntilClosed(reading.get(), [&console](std::span<const uint8_t> bytes) {
    for (uint8_t byte : bytes) {
      console.Put(byte);
    }
  });
  reading.Close();
  child.Wait(false);
  return platform::ExecOutcome::kRan;
}

void NewLineConsole::Put(uint8_t byte) {
  if (byte == platform::ascii::kLineFeed && previous_ != platform::ascii::kCarriageReturn) {
    console_.Put(platform::ascii::kCarriageReturn);
  }
  console_.Put(byte);
  previous_ = byte;
}

}  // namespace foliant::os
