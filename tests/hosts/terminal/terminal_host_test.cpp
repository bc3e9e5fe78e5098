// The terminal host on a pseudo-terminal of the test's own: what it writes
// is read back through a small terminal, what it reads is typed by the test.
#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "platform/pc_time.h"
#include "support/tmux_session.h"
#include "terminal_model/terminal_screen.h"

namespace foliant::terminal {
namespace {

using testing::CompareWithGrid;
using testing::TerminalScreen;

// A pseudo-terminal whose output a thread keeps reading, so that the host
// never blocks on a full buffer.
class Pty {
 public:
  Pty(int rows, int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    grantpt(master_);
    unlockpt(master_);
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &size);
    reader_ = std::thread([this] { Read(); });
  }
  ~Pty() {
    done_ = true;
    reader_.join();
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }
  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) {
      ADD_FAILURE() << "cannot type";
    }
  }
  // Everything written so far. The host writes synchronously, so a mark
  // written after it on the same side of the line comes out after all of it:
  // once the mark has been read, so has everything before it, however slowly
  // the reading thread runs (a quiet spell of the line proves nothing on a
  // busy machine). The mark is plain letters, which no output processing
  // changes, and is taken out again.
  std::string Output() {
    const std::string mark = "<pty-mark-" + std::to_string(++marks_) + ">";
    if (write(slave_, mark.data(), mark.size()) != static_cast<ssize_t>(mark.size())) {
      ADD_FAILURE() << "cannot write the mark";
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::unique_lock<std::mutex> lock(mutex_);
    read_.wait_until(lock, deadline, [&] { return output_.find(mark) != std::string::npos; });
    const std::size_t at = output_.find(mark);
    if (at == std::string::npos) {
      ADD_FAILURE() << "the mark never came through";
      return output_;
    }
    output_.erase(at, mark.size());
    return output_;
  }

 private:
  void Read() {
    while (!done_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 20) > 0) {
        char buffer[4096];
        const ssize_t count = read(master_, buffer, sizeof buffer);
        if (count > 0) {
          std::lock_guard<std::mutex> lock(mutex_);
          output_.append(buffer, static_cast<std::size_t>(count));
          read_.notify_all();
        }
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::atomic<bool> done_{false};
  std::mutex mutex_;
  std::condition_variable read_;
  std::string output_;
  int marks_ = 0;
  std::thread reader_;
};

std::unique_ptr<TerminalHost> OpenOn(Pty& pty,
                                     ChildRunner run_child = {},
                                     std::function<int64_t()> time_of_day = {}) {
  TerminalHostOptions options;
  options.input_fd = pty.slave();
  options.output_fd = pty.slave();
  options.terminal_type = "xterm-256color";
  options.run_child = std::move(run_child);
  options.time_of_day = std::move(time_of_day);
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(options, error);
  EXPECT_TRUE(host) << error;
  return host;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(a.c_cc, a.c_cc + NCCS, b.c_cc);
}

TEST(TerminalHost, RawWhileOpenAndGivenBackAtClose) {
  Pty pty(25, 80);
  termios before{};
  tcgetattr(pty.slave(), &before);
  std::unique_ptr<TerminalHost> host = OpenOn(pty);
  ASSERT_TRUE(host);
  termios during{};
  tcgetattr(pty.slave(), &during);
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & IXON, 0u);
  host->Close();
  termios after{};
  tcgetattr(pty.slave(), &after);
  EXPECT_TRUE(SameSettings(before, after));
}

TEST(TerminalHost, KeysFromTheTerminal) {
  Pty pty(25, 80);
  std::unique_ptr<TerminalHost> host = OpenOn(pty);
  ASSERT_TRUE(host);
  platform::KeyBuffer buffer;
  pty.Type("\x1b[6~q\x13");
  while (buffer.Size() < 3) {
    host->WaitForKeys(buffer);
  }
  EXPECT_EQ(*buffer.Pop(), (platform::Key{0x00, 0x51}));
  EXPECT_EQ(*buffer.Pop(), (platform::Key{'q', 0x10}));
  EXPECT_EQ(*buffer.Pop(), (platform::Key{0x13, 0x1F}));
  // A lone Esc: the wait ends once the escape delay has passed.
  pty.Type("\x1b");
  host->WaitForKeys(buffer);
  EXPECT_EQ(*buffer.Pop(), (platform::Key{0x1B, 0x01}));
  host->CheckForKeys(buffer);
  EXPECT_TRUE(buffer.Empty());
}

TEST(TerminalHost, PresentShowsTheGridAndBeeps) {
  Pty pty(25, 80);
  std::unique_ptr<TerminalHost> host = OpenOn(pty);
  ASSERT_TRUE(host);
  platform::Machine machine(*host);
  EXPECT_EQ(machine.GetVideoMode(), platform::kModeColour80);
  machine.ScrollWindowUp(0, platform::Rect{}, 0x1F);
  machine.SetCursorPosition(3, 4);
  machine.WriteCharAndAttribute(0x01, 0x4E, 10);
  machine.TeletypeOutput(0x07);
  host->Present(machine);
  TerminalScreen screen(25, 80);
  screen.Feed(pty.Output());
  EXPECT_EQ(CompareWithGrid(screen, machine.Cells(), ColourDepth::k256, 0, 25), "");
  EXPECT_EQ(screen.cursor(), (platform::CursorPosition{3, 4}));
  EXPECT_EQ(screen.bells(), 1);
  EXPECT_EQ(screen.stray_controls(), 0);
}

// A command gets the terminal in its normal mode with the screen as the grid
// has it. Its output stays until the key that ends the wait after it, with
// what the program writes meanwhile following it; then the grid again.
TEST(TerminalHost, ACommandsOutputStaysUntilTheNextKey) {
  Pty pty(25, 80);
  bool child_saw_normal_mode = false;
  std::unique_ptr<TerminalHost> host =
      OpenOn(pty, [&](const std::string& program, const std::vector<std::string>&) {
        termios settings{};
        tcgetattr(pty.slave(), &settings);
        child_saw_normal_mode = (settings.c_lflag & ICANON) != 0;
        const std::string output = program + " says hello\r\n";
        EXPECT_EQ(write(pty.slave(), output.data(), output.size()),
                  static_cast<ssize_t>(output.size()));
        return platform::ExecOutcome::kRan;
      });
  ASSERT_TRUE(host);
  platform::Machine machine(*host);
  machine.ScrollWindowUp(0, platform::Rect{}, 0x1F);
  machine.SetCursorPosition(0, 0);
  EXPECT_EQ(machine.LoadAndExecute("child", {}), platform::ExecOutcome::kRan);
  EXPECT_TRUE(child_saw_normal_mode);
  machine.DisplayString("\r\nPress a key$");
  host->Present(machine);

  TerminalScreen screen(25, 80);
  screen.Feed(pty.Output());
  EXPECT_EQ(screen.RowText(0).substr(0, 16), "child says hello");
  EXPECT_EQ(screen.RowText(2).substr(0, 11), "Press a key");
  EXPECT_EQ(screen.At(2, 0), testing::ExpectedCell({'P', 0x1F}, ColourDepth::k256));

  platform::KeyBuffer buffer;
  pty.Type("x");
  host->WaitForKeys(buffer);
  host->Present(machine);
  TerminalScreen again(25, 80);
  again.Feed(pty.Output());
  EXPECT_EQ(CompareWithGrid(again, machine.Cells(), ColourDepth::k256, 0, 25), "");
}

// The scheduling state of a thread of this process ('R' running, 'S'
// sleeping, ...), or 0 when it cannot be read.
char ThreadState(pid_t thread) {
  std::ifstream file("/proc/self/task/" + std::to_string(thread) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::size_t end_of_name = stat.rfind(')');
  return end_of_name != std::string::npos && end_of_name + 2 < stat.size() ? stat[end_of_name + 2]
                                                                           : '\0';
}

// A terminal left non-blocking by another program (the flag belongs to the
// open terminal, which every program on it shares) may take only part of a
// paint at a time: the host waits until it takes more, and never takes a
// full terminal for one that has gone.
TEST(TerminalHost, ANonBlockingOutputThatFillsUpIsWaitedFor) {
  Pty pty(25, 80);
  std::array<int, 2> ends{};
  ASSERT_EQ(pipe2(ends.data(), O_CLOEXEC), 0);
  const int capacity = fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
  TerminalHostOptions options;
  options.input_fd = pty.slave();
  options.output_fd = ends[1];
  options.terminal_type = "xterm-256color";
  std::string error;
  std::unique_ptr<TerminalHost> host = TerminalHost::Open(options, error);
  ASSERT_TRUE(host) << error;
  // Every cell in colours of its own: a paint many times the pipe's size.
  platform::Machine machine(*host);
  for (int cell = 0; cell < platform::kCellCount; ++cell) {
    machine.SetCursorPosition(cell / platform::kColumns, cell % platform::kColumns);
    machine.WriteCharAndAttribute(static_cast<uint8_t>('A' + cell % 26),
                                  static_cast<uint8_t>(cell % 0x80), 1);
  }
  std::atomic<bool> painted{false};
  std::atomic<pid_t> painter_id{0};
  std::thread painter([&] {
    painter_id = gettid();
    host->Present(machine);
    painted = true;
  });
  // Nothing is read until the paint has met the full pipe: its thread
  // sleeps (in the wait for room, the one place a paint can sleep), or the
  // paint has ended without waiting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!painted && std::chrono::steady_clock::now() < deadline &&
         (painter_id == 0 || ThreadState(painter_id) != 'S')) {
    poll(nullptr, 0, 1);
  }
  std::string output;
  for (;;) {
    pollfd readable{ends[0], POLLIN, 0};
    const bool last = painted;
    if (poll(&readable, 1, 10) == 1) {
      char bytes[4096];
      const ssize_t count = read(ends[0], bytes, sizeof bytes);
      ASSERT_GT(count, 0);
      output.append(bytes, static_cast<std::size_t>(count));
    } else if (last) {
      break;
    }
  }
  painter.join();
  platform::KeyBuffer buffer;
  EXPECT_NO_THROW(host->CheckForKeys(buffer)) << "the host took the full pipe for a gone terminal";
  TerminalScreen screen(25, 80);
  screen.Feed(output);
  EXPECT_EQ(CompareWithGrid(screen, machine.Cells(), ColourDepth::k256, 0, 25), "");
  host->Close();
  close(ends[0]);
  close(ends[1]);
}

TEST(TerminalHost, TicksFollowTheTimeOfDay) {
  Pty pty(25, 80);
  std::unique_ptr<TerminalHost> host = OpenOn(pty);
  ASSERT_TRUE(host);
  const uint32_t start = host->Ticks();
  EXPECT_LT(start, 0x1800B0u);
  host->SleepUntilTick(start + 2);
  const uint32_t now = host->Ticks();
  EXPECT_TRUE(now >= start + 2 || now < start) << start << " " << now;
}

// A time of day that starts 0.2 s before midnight and runs on with the real
// time, back to 0 at midnight; it counts how often it is read.
class NearMidnight {
 public:
  std::function<int64_t()> TimeOfDay() {
    return [this] {
      ++reads_;
      const int64_t run = MonotonicMicroseconds() - start_;
      return (platform::kMicrosecondsPerDay - kBeforeMidnight + run) %
             platform::kMicrosecondsPerDay;
    };
  }
  int reads() const { return reads_; }

 private:
  static constexpr int64_t kBeforeMidnight = 200'000;
  static int64_t MonotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000 + now.tv_nsec / 1000;
  }
  int64_t start_ = MonotonicMicroseconds();
  std::atomic<int> reads_{0};
};

// The count goes back to 0 at midnight. A wait for a count that comes after
// midnight sleeps across it in the terminal's poll, instead of ending at once
// and being asked again and again until midnight.
TEST(TerminalHost, TickWaitsSleepAcrossMidnight) {
  Pty pty(25, 80);
  NearMidnight clock;
  std::unique_ptr<TerminalHost> host = OpenOn(pty, {}, clock.TimeOfDay());
  ASSERT_TRUE(host);
  platform::Machine machine(*host);
  ASSERT_GE(machine.ReadTickCount(), 0x1800A8u);
  EXPECT_LT(machine.WaitForTickChange(0xFFF8), 8u);
  // A few reads per poll of at most a second; a loop that did not sleep
  // would read the time many thousands of times in 0.2 s.
  EXPECT_LT(clock.reads(), 100);
}

int64_t ThreadCpuMicroseconds() {
  timespec used{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &used);
  return static_cast<int64_t>(used.tv_sec) * 1'000'000 + used.tv_nsec / 1000;
}

// The automatic scrolling's wait on a terminal: it ends no earlier than the
// next multiple of the period, a key typed meanwhile neither cuts it short
// nor is lost, and it sleeps in the terminal's poll instead of spinning.
TEST(TerminalHost, TickWaitsEndOnMultiplesOfThePeriodAndSleep) {
  Pty pty(25, 80);
  std::unique_ptr<TerminalHost> host = OpenOn(pty);
  ASSERT_TRUE(host);
  platform::Machine machine(*host);
  int64_t cpu_us = 0;
  for (const uint16_t mask : {uint16_t{0xFFFF}, uint16_t{0xFFFC}, uint16_t{0xFFF8}}) {
    SCOPED_TRACE(mask);
    const uint32_t period = 0x10000u - mask;
    pty.Type("x");
    const uint32_t start = machine.ReadTickCount();
    const int64_t cpu_before = ThreadCpuMicroseconds();
    const uint32_t now = machine.WaitForTickChange(mask);
    cpu_us += ThreadCpuMicroseconds() - cpu_before;
    if (now >= start) {  // not across midnight
      EXPECT_GE(now, (start & ~(period - 1)) + period) << start;
    }
    EXPECT_EQ(machine.PeekKey(), (platform::Key{'x', 0x2D}));
    machine.ReadKey();
  }
  // About 0.7 s of waiting; a wait that spun would use most of it.
  EXPECT_LT(cpu_us, 100'000);
}

}  // namespace
}  // namespace foliant::terminal
