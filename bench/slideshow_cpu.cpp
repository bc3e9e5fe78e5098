// What the viewer costs on a terminal: `foliant view` runs on a pseudo-
// terminal of this program's own, once with a slide show sped up to one step
// per tick and once with a document that waits idle. For each it prints the
// CPU time the viewer's process used (utime + stime from /proc/PID/stat) per
// wall-clock second, and the bytes the terminal received per screen update.
// Then the bytes one Down and one Up key send on a full page of prose.
//
// Usage: slideshow_cpu [--seconds N] [--foliant PATH]
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "document/packer.h"
#include "os/pc_clock.h"
#include "platform/pc_time.h"
#include "program_on_pty.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::duration;

constexpr const char* kTerminalType = "xterm-256color";
constexpr const char* kInsert = "\x1b[2~";
constexpr const char* kEsc = "\x1b";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kUp = "\x1b[A";
constexpr int kKeyPresses = 20;
// Long enough for a key's screen update to have arrived in full.
constexpr auto kKeySettle = std::chrono::milliseconds(200);
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
// Bytes of output closer together than this belong to one screen update.
constexpr auto kUpdateGap = std::chrono::milliseconds(10);
constexpr std::size_t kImageLimit = 60000;  // inside the 64 KB segment, with room to spare

struct Options {
  double seconds = 10.0;
  std::string foliant = FOLIANT_BINARY;
};

// The running viewer on its terminal, and what the terminal has received.
struct Viewer {
  foliant::bench::ProgramOnPty program;
  long bytes = 0;    // everything the terminal has received
  long updates = 0;  // bursts of output, one per screen update
};

struct Sample {
  double wall_s = 0;
  double cpu_s = 0;
  double run_s = -1;  // time on a processor as the scheduler counts it; -1 when unknown
  long bytes = 0;
  long updates = 0;
  long ticks = 0;
};

// Prose of varied line lengths, a word in colour now and then, as a manual has it.
std::string Prose(int lines, bool slide_show) {
  static const char* const kWords[] = {
      "the",    "viewer", "moves", "one",  "line",     "at",   "a",     "time",   "through",
      "text",   "of",     "this",  "show", "document", "and",  "every", "page",   "holds",
      "window", "status", "bar",   "key",  "scroll",   "tick", "clock", "reader", "screen"};
  constexpr int kWordCount = sizeof kWords / sizeof kWords[0];
  unsigned seed = 12345;
  std::string text;
  for (int line = 0; line < lines; ++line) {
    std::string row = line == 0 && slide_show ? "~/S" : "";
    const std::size_t width = 40 + (line * 7) % 38;
    std::size_t shown = 0;
    // Within the 80 columns, so that the last line's escape is drawn.
    for (;;) {
      seed = seed * 1103515245u + 12345u;
      const std::string word = kWords[(seed >> 16) % kWordCount];
      if (shown >= width || shown + word.size() + 1 > 77) {
        break;
      }
      if (line % 5 == 2 && shown > 20 && shown < 30) {
        row += "~1E" + word + "~1F ";
      } else {
        row += word + " ";
      }
      shown += word.size() + 1;
    }
    if (line == lines - 1 && slide_show) {
      row += "~/Z";
    }
    text += row + "\n";
  }
  return text;
}

// A document of `lines` lines; false, with a message, when it does not fit.
bool WriteImage(const std::string& path, int lines, bool slide_show) {
  const std::string text = Prose(lines, slide_show);
  if (text.size() > kImageLimit) {
    std::fprintf(stderr, "slideshow_cpu: a show of %d lines does not fit; ask for fewer seconds\n",
                 lines);
    return false;
  }
  foliant::document::PackOptions pack;
  pack.title = "CPU use";
  const foliant::document::PackResult packed = foliant::document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), pack);
  if (!packed.error.empty()) {
    std::fprintf(stderr, "slideshow_cpu: %s\n", packed.error.c_str());
    return false;
  }
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(packed.file.data()),
             static_cast<std::streamsize>(packed.file.size()));
  return static_cast<bool>(file);
}

// This process's environment with TERM set to the benchmark's terminal.
std::vector<std::string> ViewerEnvironment() {
  std::vector<std::string> variables;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    if (std::strncmp(*variable, "TERM=", 5) != 0) {
      variables.emplace_back(*variable);
    }
  }
  variables.push_back(std::string("TERM=") + kTerminalType);
  return variables;
}

// Starts `foliant view IMAGE` on a new pseudo-terminal of 80 x 25 that is
// its controlling terminal.
bool Start(const Options& options, const std::string& image, Viewer& viewer) {
  if (!viewer.program.Start({options.foliant, "view", image}, ViewerEnvironment(), 25, 80)) {
    std::perror("slideshow_cpu: starting the viewer");
    return false;
  }
  return true;
}

// Reads what the viewer writes for a while, counting bytes and updates: output
// closer together than kUpdateGap is one update.
void Pump(Viewer& viewer, Clock::duration how_long) {
  const Clock::time_point end = Clock::now() + how_long;
  for (Clock::time_point now = Clock::now(); now < end && !viewer.program.ended();
       now = Clock::now()) {
    const foliant::bench::ProgramOnPty::Burst burst =
        viewer.program.ReadUntilQuiet(kUpdateGap, end - now);
    if (burst.bytes > 0) {
      ++viewer.updates;
      viewer.bytes += static_cast<long>(burst.bytes);
    }
  }
}

void Type(Viewer& viewer, const char* bytes) {
  viewer.program.Type(bytes);
}

// utime + stime of a process, in seconds.
double ProcessCpuSeconds(pid_t pid) {
  return static_cast<double>(foliant::bench::CpuTicks(pid)) /
         static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The tick count now, as the viewer's clock has it.
uint32_t TickNow() {
  return foliant::platform::TicksAt(foliant::os::MicrosecondsSinceLocalMidnight());
}

Sample Measure(Viewer& viewer, double seconds) {
  const Clock::time_point start = Clock::now();
  const double cpu_before = ProcessCpuSeconds(viewer.program.pid());
  const long long run_before = foliant::bench::RunNanoseconds(viewer.program.pid());
  const uint32_t tick_before = TickNow();
  const long bytes_before = viewer.bytes;
  const long updates_before = viewer.updates;
  Pump(viewer, std::chrono::duration_cast<Clock::duration>(duration<double>(seconds)));
  Sample sample;
  sample.cpu_s = ProcessCpuSeconds(viewer.program.pid()) - cpu_before;
  const long long run_after = foliant::bench::RunNanoseconds(viewer.program.pid());
  if (run_before >= 0 && run_after >= 0) {
    sample.run_s = static_cast<double>(run_after - run_before) / 1e9;
  }
  sample.wall_s = duration<double>(Clock::now() - start).count();
  sample.ticks = static_cast<long>(TickNow() - tick_before);
  sample.bytes = viewer.bytes - bytes_before;
  sample.updates = viewer.updates - updates_before;
  return sample;
}

// Esc, then the end of the process; killed if it will not end.
int Stop(Viewer& viewer) {
  const int status = viewer.program.Stop(kEsc);
  if (status < 0) {
    std::fprintf(stderr, "slideshow_cpu: the viewer did not end at Esc\n");
  }
  return status;
}

void Print(const char* name, const Sample& sample) {
  const double wall_s = sample.wall_s > 0 ? sample.wall_s : 1;
  std::printf("%-28s %7.2f %8.2f %8.2f", name, sample.cpu_s, sample.wall_s,
              100.0 * sample.cpu_s / wall_s);
  if (sample.run_s >= 0) {
    std::printf(" %8.3f", 100.0 * sample.run_s / wall_s);
  } else {
    std::printf(" %8s", "-");
  }
  std::printf(" %8ld %6ld", sample.updates, sample.ticks);
  if (sample.updates > 0) {
    std::printf(" %10.0f\n",
                static_cast<double>(sample.bytes) / static_cast<double>(sample.updates));
  } else {
    std::printf(" %10s\n", "-");
  }
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--seconds" && i + 1 < argc) {
      options.seconds = std::atof(argv[++i]);
    } else if (word == "--foliant" && i + 1 < argc) {
      options.foliant = argv[++i];
    } else {
      std::fprintf(stderr, "usage: slideshow_cpu [--seconds N] [--foliant PATH]\n");
      return false;
    }
  }
  return options.seconds > 0;
}

// One run of the viewer: started, sped up by Insert presses (a show starts
// at 8 ticks a step; each press halves that), measured, ended with Esc.
bool RunOnce(const Options& options, const std::string& image, int insert_presses, Sample& sample) {
  Viewer viewer;
  if (!Start(options, image, viewer)) {
    return false;
  }
  Pump(viewer, std::chrono::milliseconds(500));
  for (int i = 0; i < insert_presses; ++i) {
    Type(viewer, kInsert);
  }
  // The presses take effect between steps, at most 8 ticks from now.
  Pump(viewer, std::chrono::milliseconds(1500));
  sample = Measure(viewer, options.seconds);
  const int status = Stop(viewer);
  if (status != 0) {
    std::fprintf(stderr, "slideshow_cpu: the viewer ended with status %d\n", status);
    return false;
  }
  return true;
}

// The bytes and updates of keys pressed one at a time, each given time to
// show its screen.
struct KeySample {
  int presses = 0;
  long bytes = 0;
  long updates = 0;
};

KeySample PressKeys(Viewer& viewer, const char* key, int presses) {
  KeySample sample;
  const long bytes_before = viewer.bytes;
  const long updates_before = viewer.updates;
  for (int i = 0; i < presses && !viewer.program.ended(); ++i) {
    Type(viewer, key);
    Pump(viewer, kKeySettle);
    ++sample.presses;
  }
  sample.bytes = viewer.bytes - bytes_before;
  sample.updates = viewer.updates - updates_before;
  return sample;
}

void PrintKeys(const char* name, const KeySample& sample) {
  std::printf("%-28s %7d %8ld", name, sample.presses, sample.updates);
  if (sample.presses > 0) {
    std::printf(" %10.0f\n",
                static_cast<double>(sample.bytes) / static_cast<double>(sample.presses));
  } else {
    std::printf(" %10s\n", "-");
  }
}

// Down and Up on the idle document, whose pages are full of prose: each
// moves the window by a line.
bool RunKeys(const Options& options, const std::string& image) {
  Viewer viewer;
  if (!Start(options, image, viewer)) {
    return false;
  }
  Pump(viewer, std::chrono::milliseconds(1500));
  const KeySample down = PressKeys(viewer, kDown, kKeyPresses);
  const KeySample up = PressKeys(viewer, kUp, kKeyPresses);
  const int status = Stop(viewer);
  if (status != 0) {
    std::fprintf(stderr, "slideshow_cpu: the viewer ended with status %d\n", status);
    return false;
  }
  std::printf("\n%-28s %7s %8s %10s\n", "a key at a time, full page", "keys", "updates",
              "bytes/key");
  PrintKeys("Down", down);
  PrintKeys("Up", up);
  return true;
}

bool RunAll(const Options& options, const std::string& folder) {
  // Long enough that the show never reaches its last line while measured,
  // which would start it again at its first pace.
  const int show_lines = 23 + static_cast<int>((options.seconds + 5) * kTicksPerSecond * 1.2);
  if (!WriteImage(folder + "/show.img", show_lines, true) ||
      !WriteImage(folder + "/idle.img", 200, false)) {
    return false;
  }
  std::printf("foliant view on an 80 x 25 pseudo-terminal (TERM=%s), %.1f s each\n", kTerminalType,
              options.seconds);
  std::printf("%-28s %7s %8s %8s %8s %8s %6s %10s\n", "", "CPU s", "wall s", "CPU %", "run %",
              "updates", "ticks", "bytes/upd");
  Sample scrolling;
  if (!RunOnce(options, folder + "/show.img", 3, scrolling)) {
    return false;
  }
  Print("slide show, a step a tick", scrolling);
  if (scrolling.updates < scrolling.ticks * 9 / 10) {
    std::printf("(fewer updates than ticks: the show did not keep a step a tick)\n");
  }
  Sample waiting;
  if (!RunOnce(options, folder + "/idle.img", 0, waiting)) {
    return false;
  }
  Print("idle, waiting for a key", waiting);
  return RunKeys(options, folder + "/idle.img");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    return 2;
  }
  signal(SIGPIPE, SIG_IGN);
  char folder_pattern[] = "/tmp/slideshow-cpu-XXXXXX";
  if (mkdtemp(folder_pattern) == nullptr) {
    std::perror("slideshow_cpu: temporary folder");
    return 1;
  }
  const bool done = RunAll(options, folder_pattern);
  std::error_code ignored;
  std::filesystem::remove_all(folder_pattern, ignored);
  return done ? 0 : 1;
}
