/*
 * Runs a child process behind a pseudo-terminal and reads its resource counters from /proc. Start
 * sets up the terminal and forks; after that Type writes to the master side and ReadUntilQuiet
 * collects what comes back in output_. Stop types the quit key and reaps the child. ended_ is
 * shared by them and stops further reading once set.
 */
#include "program_on_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace foliant::bench {

ProgramOnPty::~ProgramOnPty() {
  if (pid_ > 0 && !ended_) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (master_ >= 0) {
    close(master_);
  }
}

bool ProgramOnPty::Start(const std::vector<std::string>& argv,
                         const std::vector<std::string>& environment,
                         int rows,
                         int columns) {
  // O_NOCTTY keeps the terminal from becoming this process's own controlling one, and O_CLOEXEC
  // keeps the master out of the started program.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) {
    return false;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // Set before the fork, so the program finds the right size at its first query.
  ioctl(master_, TIOCSWINSZ, &size);
  const std::string slave = ptsname(master_);
  // Both pointer arrays are built before the fork, leaving the child only plain system calls to
  // make. They borrow the callers' strings.
  std::vector<char*> arguments;
  for (const std::string& argument : argv) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  std::vector<char*> variables;
  for (const std::string& variable : environment) {
    variables.push_back(const_cast<char*>(variable.c_str()));
  }
  variables.push_back(nullptr);
  started_ = Clock::now();
  pid_ = fork();
  if (pid_ < 0) {
    return false;
  }
  if (pid_ == 0) {
    // Only a session leader without a controlling terminal can acquire one with TIOCSCTTY.
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) {
      _exit(126);
    }
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    // If open returned 0, 1 or 2, closing it would take away a standard stream.
    if (fd > 2) {
      close(fd);
    }
    execve(arguments[0], arguments.data(), variables.data());
    // Reached only when execve fails. Start has returned true by then, so the failure shows up as
    // exit status 127.
    _exit(127);
  }
  return true;
}

ProgramOnPty::Burst ProgramOnPty::ReadUntilQuiet(Clock::duration quiet, Clock::duration longest) {
  Burst burst;
  const Clock::time_point start = Clock::now();
  Clock::time_point last = start;
  while (!ended_) {
    const Clock::time_point now = Clock::now();
    if (now - start >= longest || now - last >= quiet) {
      break;
    }
    // The nearer of the two limits, cut to whole milliseconds. The 1 added in the poll call keeps
    // a remainder of 0.4 ms from becoming a zero timeout and a busy loop.
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::min(quiet - (now - last), longest - (now - start)));
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(wait.count()) + 1) <= 0) {
      continue;
    }
    char buffer[16384];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count <= 0) {
      ended_ = true;  // the program closed its terminal
      break;
    }
    // Each arrival restarts the quiet period, but not the overall limit.
    last = Clock::now();
    output_.append(buffer, static_cast<std::size_t>(count));
    burst.bytes += static_cast<std::size_t>(count);
    burst.last = last;
  }
  return burst;
}

Clock::time_point ProgramOnPty::Type(std::string_view bytes) {
  const Clock::time_point now = Clock::now();
  if (write(master_, bytes.data(), bytes.size()) < 0) {
    ended_ = true;
  }
  return now;
}

int ProgramOnPty::Stop(std::string_view quit_key, Clock::duration longest) {
  Type(quit_key);
  int status = 0;
  const Clock::time_point until = Clock::now() + longest;
  while (Clock::now() < until) {
    if (!ended_) {
      // Output is still drained while waiting, since a program blocked on a full terminal could
      // not get to its exit.
      ReadUntilQuiet(std::chrono::milliseconds(10), std::chrono::milliseconds(20));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      // Death by a signal is reported as a shell does it: SIGTERM, 15, gives 143.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
  kill(pid_, SIGKILL);
  waitpid(pid_, &status, 0);
  ended_ = true;
  return -1;
}

namespace {

std::string ProcFile(pid_t pid, const char* name) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/" + name);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

long StatusField(pid_t pid, const std::string& field) {
  std::istringstream lines(ProcFile(pid, "status"));
  std::string line;
  while (std::getline(lines, line)) {
    // Including the colon rules out longer names that merely begin with the field. atol then skips
    // the blanks and stops at a unit such as kB.
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return std::atol(line.c_str() + field.size() + 1);
    }
  }
  return -1;
}

}  // namespace

long PeakResidentKilobytes(pid_t pid) {
  return StatusField(pid, "VmHWM");
}

long ContextSwitches(pid_t pid) {
  return StatusField(pid, "voluntary_ctxt_switches") +
         StatusField(pid, "nonvoluntary_ctxt_switches");
}

long long RunNanoseconds(pid_t pid) {
  std::istringstream fields(ProcFile(pid, "schedstat"));
  // Only the first number in the file is read.
  long long nanoseconds = -1;
  if (!(fields >> nanoseconds)) {
    return -1;
  }
  return nanoseconds;
}

long CpuTicks(pid_t pid) {
  const std::string stat = ProcFile(pid, "stat");
  // The name stands in parentheses and may itself hold spaces or a ')', so only the last ')'
  // reliably marks its end.
  const std::size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos) {
    return -1;
  }
  // After the name: state (field 3) ... utime (14), stime (15).
  std::istringstream fields(stat.substr(end_of_name + 2));
  std::string field;
  long ticks = 0;
  // Counting starts at 3 because the pid and the name, fields 1 and 2, were cut off.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14 || number == 15) {
      ticks += std::atol(field.c_str());
    }
  }
  return ticks;
}

}  // namespace foliant::bench
