// Child processes: captured for the headless screen, and on a terminal of
// their own (a pseudo-terminal here) with its foreground and keys.
#include "os/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace foliant::os {
namespace {

struct Collected : platform::ConsoleSink {
  std::string text;
  void Put(uint8_t byte) override { text.push_back(static_cast<char>(byte)); }
};

std::string Captured(const std::string& program,
                     const std::vector<std::string>& arguments,
                     platform::ExecOutcome expected = platform::ExecOutcome::kRan) {
  Collected console;
  EXPECT_EQ(RunChildCapturing(program, arguments, console), expected);
  return console.text;
}

TEST(RunChildCapturing, ArgumentsReachTheProgramAsTheyAre) {
  // No shell stands in between: nothing is expanded or split.
  EXPECT_EQ(Captured("/bin/echo", {"$HOME;", "a  b", "*"}), "$HOME; a  b *\n");
  EXPECT_EQ(Captured("/bin/sh", {"-c", "echo out; echo err >&2"}), "out\nerr\n");
}

TEST(RunChildCapturing, ProgramThatCannotStartIsReported) {
  struct Case {
    const char* name;
    std::string program;
  } cases[] = {
      {"missing", "/no/such/program"},
      {"not searched on PATH", "echo"},
      {"a folder", "/"},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Captured(c.program, {"-c", "echo hello"}, platform::ExecOutcome::kNotStarted), "");
  }
}

TEST(RunChildCapturing, ChildStartsWithDefaultSignalsAndNoneBlocked) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction term_before {};
  sigaction(SIGTERM, &ignore, &term_before);
  sigset_t usr1;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  sigset_t mask_before;
  sigprocmask(SIG_BLOCK, &usr1, &mask_before);

  EXPECT_EQ(Captured("/bin/grep", {"-E", "^Sig(Blk|Ign)", "/proc/self/status"}),
            "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
  EXPECT_EQ(Captured("/bin/sh", {"-c", "kill -TERM $$; echo survived"}), "");

  sigprocmask(SIG_SETMASK, &mask_before, nullptr);
  sigaction(SIGTERM, &term_before, nullptr);
}

volatile sig_atomic_t interrupts_seen = 0;
void CountInterrupt(int) {
  interrupts_seen = interrupts_seen + 1;
}

TEST(RunChildCapturing, ViewerIgnoresInterruptsWhileWaitingAndRestoresItsHandler) {
  struct sigaction counting {};
  counting.sa_handler = CountInterrupt;
  sigemptyset(&counting.sa_mask);
  struct sigaction before {};
  sigaction(SIGINT, &counting, &before);
  interrupts_seen = 0;

  EXPECT_EQ(Captured("/bin/sh", {"-c", "kill -INT $PPID; kill -QUIT $PPID; echo sent"}), "sent\n");
  EXPECT_EQ(interrupts_seen, 0);
  struct sigaction after {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, &CountInterrupt);

  sigaction(SIGINT, &before, nullptr);
}

TEST(RunChildCapturing, ViewerDescriptorsDoNotReachTheChild) {
  const int kept = open("/dev/null", O_RDONLY);  // without close-at-exec
  ASSERT_GE(kept, 0);
  const std::string probe =
      "[ -e /proc/$$/fd/" + std::to_string(kept) + " ] && echo open || echo closed";
  EXPECT_EQ(Captured("/bin/sh", {"-c", probe}), "closed\n");
  close(kept);
}

TEST(NewLineConsole, LoneLineFeedActsAsCarriageReturnLineFeed) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\nb", "a\r\nb"},         {"a\r\nb", "a\r\nb"}, {"\n\n", "\r\n\r\n"},
      {"\r\r\n\n", "\r\r\n\r\n"}, {"a\rb", "a\rb"},
  };
  for (const Case& c : cases) {
    Collected collected;
    NewLineConsole console(collected);
    for (char byte : c.in) {
      console.Put(static_cast<uint8_t>(byte));
    }
    EXPECT_EQ(collected.text, c.out);
  }
}

// A process of its own on a new pseudo-terminal, whose output the test reads
// and to which it types.
class PtyProcess {
 public:
  explicit PtyProcess(const std::function<int()>& body) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      _exit(body());
    }
  }
  ~PtyProcess() {
    if (master_ >= 0) {
      close(master_);
    }
  }

  // Reads until the text has appeared; false when the output ends first.
  bool WaitFor(const std::string& text) {
    constexpr int kPatienceMs = 60000;
    while (output_.find(text) == std::string::npos) {
      pollfd readable{master_, POLLIN, 0};
      if (poll(&readable, 1, kPatienceMs) <= 0 || !ReadSome()) {
        return false;
      }
    }
    return true;
  }

  void Type(const std::string& keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

  // Reads to the end and returns the process's exit status (-1 if it did not exit).
  int Finish() {
    while (WaitFor("\x01never\x01")) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  const std::string& output() const { return output_; }

 private:
  bool ReadSome() {
    char buffer[512];
    const ssize_t count = read(master_, buffer, sizeof buffer);
    if (count > 0) {
      output_.append(buffer, static_cast<std::size_t>(count));
    }
    return count > 0 || (count < 0 && errno == EINTR);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  std::string output_;
};

void Say(const std::string& text) {
  [[maybe_unused]] auto written = write(1, text.data(), text.size());
}

bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Runs a program the way the terminal host does and reports on the terminal
// what came back: whether it ran, the foreground and the modes.
int RunOnTerminalAndReport(const std::string& program, const std::vector<std::string>& arguments) {
  termios before{};
  tcgetattr(STDIN_FILENO, &before);
  const platform::ExecOutcome outcome = RunChildOnTerminal(program, arguments);
  termios after{};
  tcgetattr(STDIN_FILENO, &after);
  Say(std::string("\nREPORT ") + (outcome == platform::ExecOutcome::kRan ? "ran" : "not-started") +
      (tcgetpgrp(STDIN_FILENO) == getpgrp() ? " foreground" : " background") +
      (SameModes(before, after) ? " same-modes" : " other-modes") + "\n");
  return 0;
}

TEST(RunChildOnTerminal, ChildReadsTheTerminal) {
  PtyProcess process([] {
    return RunOnTerminalAndReport("/bin/sh", {"-c", "echo ready; read x; echo got:$x"});
  });
  ASSERT_TRUE(process.WaitFor("ready"));
  process.Type("hello\r");
  EXPECT_TRUE(process.WaitFor("got:hello"));
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("REPORT ran foreground same-modes"), std::string::npos)
      << process.output();
}

TEST(RunChildOnTerminal, ChildLeadsTheTerminalsForegroundGroup) {
  // Fields 1, 5 and 8 of the shell's stat line: its pid, its process group and
  // the terminal's foreground group.
  const std::string probe =
      "read -r stat < /proc/$$/stat; set -- $stat; "
      "[ \"$1\" = \"$5\" ] && [ \"$5\" = \"$8\" ] && echo leads-foreground";
  PtyProcess process([&probe] { return RunOnTerminalAndReport("/bin/sh", {"-c", probe}); });
  EXPECT_TRUE(process.WaitFor("leads-foreground"));
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("REPORT ran foreground same-modes"), std::string::npos)
      << process.output();
}

TEST(RunChildOnTerminal, CtrlCEndsTheChildNotTheViewer) {
  // Once cat has copied a line (after the terminal's own echo of it), it is
  // the one reading the terminal, and Ctrl+C is for it.
  PtyProcess process([] { return RunOnTerminalAndReport("/bin/cat", {}); });
  process.Type("ping\r");
  ASSERT_TRUE(process.WaitFor("ping\r\nping\r\n"));
  process.Type("\x03");
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("REPORT ran foreground same-modes"), std::string::npos)
      << process.output();
}

TEST(RunChildOnTerminal, StoppedChildIsContinued) {
  PtyProcess process([] {
    return RunOnTerminalAndReport("/bin/sh", {"-c", "echo ready; read x; echo got:$x"});
  });
  ASSERT_TRUE(process.WaitFor("ready"));
  process.Type("\x1a");
  process.Type("more\r");
  EXPECT_TRUE(process.WaitFor("got:more"));
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("REPORT ran foreground same-modes"), std::string::npos)
      << process.output();
}

TEST(RunChildOnTerminal, TerminalComesBackAsItWasHandedOver) {
  PtyProcess process([] {
    return RunOnTerminalAndReport("/bin/sh", {"-c", "stty raw -echo; echo changed"});
  });
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("REPORT ran foreground same-modes"), std::string::npos)
      << process.output();
}

TEST(RunChildOnTerminal, ViewerInTheBackgroundLeavesTheForegroundAlone) {
  PtyProcess process([] {
    const pid_t background = fork();
    if (background == 0) {
      setpgid(0, 0);
      _exit(RunOnTerminalAndReport("/bin/sh", {"-c", "echo from-background"}));
    }
    waitpid(background, nullptr, 0);
    Say(tcgetpgrp(STDIN_FILENO) == getpgrp() ? "\nSHELL keeps foreground\n" : "\nSHELL lost it\n");
    return 0;
  });
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("from-background"), std::string::npos) << process.output();
  EXPECT_NE(process.output().find("REPORT ran background same-modes"), std::string::npos)
      << process.output();
  EXPECT_NE(process.output().find("SHELL keeps foreground"), std::string::npos) << process.output();
}

TEST(RunChildOnTerminal, ProgramThatCannotStartIsReported) {
  PtyProcess process([] { return RunOnTerminalAndReport("/no/such/program", {}); });
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("REPORT not-started foreground same-modes"), std::string::npos)
      << process.output();
}

// Whether a process is gone (or is a zombie that nobody has reaped yet).
bool ProcessEnded(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) {
    return true;
  }
  const std::size_t name_end = line.rfind(')');
  return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] == 'Z';
}

// A background job that holds the output open does not hold the run: once
// the program has ended and its output is quiet, the reading stops, and the
// job left behind is ended.
TEST(RunChildCapturing, ABackgroundJobHoldingTheOutputDoesNotHangTheRun) {
  char folder[] = "/tmp/foliant-child-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string pid_file = std::string(folder) + "/job";
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"holding the output", "echo before; sleep 100 & echo $! > " + pid_file + "; echo after"},
      {"ignoring SIGTERM",
       "echo before; (trap '' TERM; exec sleep 100) & echo $! > " + pid_file + "; echo after"},
      {"output elsewhere",
       "echo before; sleep 100 > /dev/null 2>&1 & echo $! > " + pid_file + "; echo after"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Captured("/bin/sh", {"-c", c.script}), "before\nafter\n");
    std::ifstream in(pid_file);
    pid_t job = 0;
    ASSERT_TRUE(in >> job);
    bool ended = false;
    for (int tries = 0; tries < 500 && !ended; ++tries) {
      ended = ProcessEnded(job);
      if (!ended) {
        poll(nullptr, 0, 10);
      }
    }
    EXPECT_TRUE(ended) << "the background job " << job << " is still there";
    kill(job, SIGKILL);
  }
  std::filesystem::remove_all(folder);
}

// The captured program has no terminal (a headless run has none to give);
// Ctrl+C typed on the viewer's terminal still reaches it.
TEST(RunChildCapturing, ChildHasNoTerminalButCtrlCReachesIt) {
  char folder[] = "/tmp/foliant-child-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string started = std::string(folder) + "/started";
  PtyProcess process([&started] {
    Collected console;
    RunChildCapturing(
        "/bin/sh", {"-c", "(: < /dev/tty) 2> /dev/null && echo has-tty || echo no-tty"}, console);
    Say("\nFIRST " + console.text);
    Collected interrupted;
    RunChildCapturing("/bin/sh", {"-c", ": > " + started + "; exec sleep 100"}, interrupted);
    Say("\nSECOND [" + interrupted.text + "]\n");
    return 0;
  });
  for (int tries = 0; tries < 6000 && !std::filesystem::exists(started); ++tries) {
    poll(nullptr, 0, 10);
  }
  ASSERT_TRUE(std::filesystem::exists(started));
  process.Type("\x03");
  EXPECT_EQ(process.Finish(), 0);
  EXPECT_NE(process.output().find("FIRST no-tty"), std::string::npos) << process.output();
  EXPECT_NE(process.output().find("SECOND []"), std::string::npos) << process.output();
  std::filesystem::remove_all(folder);
}

// SIGTERM or SIGHUP while a captured command runs goes on to the command,
// which has no terminal to hang up on; once it has ended, the process ends by
// the signal, and no command is left behind.
TEST(RunChildCapturing, AnEndingSignalEndsTheCommandFirst) {
  for (const int signal_number : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    char folder[] = "/tmp/foliant-child-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string child_file = std::string(folder) + "/child";
    const pid_t runner = fork();
    if (runner == 0) {
      Collected console;
      RunChildCapturing("/bin/sh",
                        {"-c", "echo $$ > " + child_file + ".tmp; mv " + child_file + ".tmp " +
                                   child_file + "; exec sleep 100"},
                        console);
      _exit(0);
    }
    ASSERT_GT(runner, 0);
    for (int tries = 0; tries < 6000 && !std::filesystem::exists(child_file); ++tries) {
      poll(nullptr, 0, 10);
    }
    std::ifstream in(child_file);
    pid_t command = 0;
    ASSERT_TRUE(in >> command);
    ASSERT_EQ(kill(runner, signal_number), 0);
    int status = 0;
    ASSERT_EQ(waitpid(runner, &status, 0), runner);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
    bool ended = false;
    for (int tries = 0; tries < 500 && !ended; ++tries) {
      ended = ProcessEnded(command);
      if (!ended) {
        poll(nullptr, 0, 10);
      }
    }
    EXPECT_TRUE(ended) << "the command " << command << " is still there";
    kill(command, SIGKILL);
    std::filesystem::remove_all(folder);
  }
}

}  // namespace
}  // namespace foliant::os
