// Foliant beside the pager a reader would pick instead: the packed benchmark
// document (bench_document.h) and `less -S` and `less` on the same text, each
// on a pseudo-terminal of 80 x 25 of this program's own (TERM=xterm-256color),
// run after one another in turn, --runs times each. For each run: the time to
// the first screen's last byte and its bytes, then the key script PgDn x10,
// Down x10, Up x5, PgUp x5, End, Home (the bytes and the time from key to
// last byte of each), the peak resident set, a second of idling (CPU time,
// wake-ups, bytes) and a burst of 100 Downs typed at once. It prints the
// medians, the lower bound of each change (byte_bound.h, from the headless
// machine's screens of the same keys) and the ratios to less -S and to the
// bound.
//
// Usage: pager_compare [--runs N] [--foliant PATH] [--less PATH] [--idle-ms N]
//                      [--dump FOLDER] [--keep FOLDER] [--terms TERM,...]
// --terms runs Foliant and less -S alone on each terminal type of the list
// instead (the key script, not the idle second nor the burst), and prints
// the bytes per PgDn and per Down of each beside less -S's.
// --keep writes the document (doc.txt) and its packed executable (doc) to
// FOLDER and leaves them there.
// --dump writes what each program sent at each step of the first run to
// FOLDER/PROGRAM-STEP-KEY, for reading where the bytes go.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench_document.h"
#include "byte_bound.h"
#include "document/document_image.h"
#include "document/packer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "pager_programs.h"
#include "platform/machine.h"
#include "program_on_pty.h"
#include "viewer/run.h"

namespace {

using foliant::bench::ApplicationCursorKeys;
using foliant::bench::Clock;
using foliant::bench::KeyBytes;
using foliant::bench::Program;
using foliant::bench::ProgramOnPty;
using std::chrono::milliseconds;

constexpr int kRows = 25;
constexpr int kColumns = 80;
constexpr int kBurstKeys = 100;
constexpr auto kFirstScreenQuiet = milliseconds(150);
// Longer than Foliant's wait for the rest of an escape sequence (25 ms).
constexpr auto kKeyQuiet = milliseconds(60);
constexpr auto kLongest = std::chrono::seconds(5);

struct Options {
  int runs = 5;
  std::string foliant = FOLIANT_BINARY;
  std::string less = "/usr/bin/less";
  int idle_ms = 1000;
  std::string dump;  // a folder for what each program sent at each step of the first run
  std::string keep;  // a folder to write the document to and leave it in
  std::vector<std::string> terms;  // --terms: the bytes on these terminal types alone
};

// The key script, by the names the headless key script uses.
const std::vector<std::string>& KeyScript() {
  // Built on the first call and kept, so the returned reference stays valid. The groups add up to
  // 32 keys, which makes 33 entries in Bounds with the first screen. A name used here must also be
  // in the table of KeyBytes and be known to the headless parser.
  static const std::vector<std::string> kKeys = [] {
    std::vector<std::string> script;
    const std::pair<const char*, int> groups[] = {{"PgDn", 10}, {"Down", 10}, {"Up", 5},
                                                  {"PgUp", 5},  {"End", 1},   {"Home", 1}};
    for (const auto& [key, count] : groups) {
      script.insert(script.end(), static_cast<std::size_t>(count), key);
    }
    return script;
  }();
  return kKeys;
}

// One run's figures.
struct Run {
  double start_ms = 0;
  double start_cpu_ms = 0;  // the processor time the program took to its first screen
  double first_bytes = 0;
  // These three maps go from key name to one value per press, in script order, so PgDn has ten
  // entries and End has one.
  std::map<std::string, std::vector<double>> key_bytes;
  std::map<std::string, std::vector<double>> key_ms;
  std::map<std::string, std::vector<double>> key_cpu_ms;
  double peak_mb = 0;
  double idle_cpu_ms = 0;
  // Context switches counted over the idle time, taken as the number of times the program woke.
  double idle_wakeups = 0;
  double idle_bytes = 0;
  double burst_bytes = 0;
  double burst_ms = 0;
  int status = 0;
};

double Ms(Clock::duration duration) {
  // A floating-point duration keeps the fractions of a millisecond that a cast to whole
  // milliseconds would cut off.
  return std::chrono::duration<double, std::milli>(duration).count();
}

void Dump(const Options& options,
          const Program& program,
          int step,
          const std::string& key,
          std::string_view bytes) {
  if (options.dump.empty()) {
    return;
  }
  std::string name = program.name;
  // "less -S" becomes "less_-S", so the file names hold no spaces.
  std::replace(name.begin(), name.end(), ' ', '_');
  char file_name[256];
  // The step is padded to two digits, so a sorted listing follows the script: step 1 of less is
  // less-01-PgDn. The folder must exist beforehand, as opening the file creates none.
  std::snprintf(file_name, sizeof file_name, "%s/%s-%02d-%s", options.dump.c_str(), name.c_str(),
                step, key.c_str());
  std::ofstream file(file_name, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One run of a program: with `keys_only`, the key script alone.
std::optional<Run> RunOnce(const Program& program,
                           const Options& options,
                           bool dump,
                           const std::string& term = "xterm-256color",
                           bool keys_only = false) {
  std::vector<std::string> environment = {"TERM=" + term, "LANG=C.UTF-8", "PATH=/usr/bin:/bin",
                                          "LESSHISTFILE=-"};
  // A terminal type of tmux's or screen's is run as tmux runs it, with TMUX
  // set; "gnu-screen" as GNU screen runs it, with STY set instead.
  if (term == "gnu-screen") {
    environment[0] = "TERM=screen";
    environment.emplace_back("STY=1.pts-0.bench");
  } else if (term.rfind("tmux", 0) == 0 || term.rfind("screen", 0) == 0) {
    environment.emplace_back("TMUX=/tmp/tmux-bench/default,1,0");
  }
  ProgramOnPty pty;
  if (!pty.Start(program.argv, environment, kRows, kColumns)) {
    std::fprintf(stderr, "pager_compare: cannot start %s\n", program.argv[0].c_str());
    return std::nullopt;
  }
  Run run;
  const ProgramOnPty::Burst first = pty.ReadUntilQuiet(kFirstScreenQuiet, kLongest);
  run.start_ms = Ms(first.last - pty.started());
  long long ran = foliant::bench::RunNanoseconds(pty.pid());
  run.start_cpu_ms = static_cast<double>(ran) / 1e6;
  run.first_bytes = static_cast<double>(first.bytes);
  if (dump) {
    Dump(options, program, 0, "start", pty.output());
  }
  int step = 0;
  for (const std::string& key : KeyScript()) {
    const std::size_t before = pty.output().size();
    const Clock::time_point typed = pty.Type(KeyBytes(key, ApplicationCursorKeys(pty.output())));
    const ProgramOnPty::Burst burst = pty.ReadUntilQuiet(kKeyQuiet, kLongest);
    if (dump) {
      Dump(options, program, ++step, key, std::string_view(pty.output()).substr(before));
    }
    run.key_bytes[key].push_back(static_cast<double>(burst.bytes));
    run.key_ms[key].push_back(burst.bytes > 0 ? Ms(burst.last - typed) : 0);
    const long long now_ran = foliant::bench::RunNanoseconds(pty.pid());
    run.key_cpu_ms[key].push_back(static_cast<double>(now_ran - ran) / 1e6);
    ran = now_ran;
  }
  run.peak_mb = static_cast<double>(foliant::bench::PeakResidentKilobytes(pty.pid())) / 1024.0;
  if (keys_only) {
    run.status = pty.Stop(program.quit);
    return run.status == 0 ? std::optional<Run>(std::move(run)) : std::nullopt;
  }
  const long ticks = foliant::bench::CpuTicks(pty.pid());
  const long switches = foliant::bench::ContextSwitches(pty.pid());
  const ProgramOnPty::Burst idle =
      pty.ReadUntilQuiet(milliseconds(options.idle_ms), milliseconds(options.idle_ms));
  run.idle_cpu_ms = static_cast<double>(foliant::bench::CpuTicks(pty.pid()) - ticks) * 1000.0 /
                    static_cast<double>(sysconf(_SC_CLK_TCK));
  run.idle_wakeups = static_cast<double>(foliant::bench::ContextSwitches(pty.pid()) - switches);
  run.idle_bytes = static_cast<double>(idle.bytes);
  // Down held: the keys as fast as they can be typed, then until it settles.
  const std::string down = KeyBytes("Down", ApplicationCursorKeys(pty.output()));
  const Clock::time_point burst_start = pty.Type(down);
  for (int i = 1; i < kBurstKeys; ++i) {
    pty.Type(down);
  }
  const ProgramOnPty::Burst burst = pty.ReadUntilQuiet(milliseconds(200), kLongest);
  run.burst_bytes = static_cast<double>(burst.bytes);
  run.burst_ms = burst.bytes > 0 ? Ms(burst.last - burst_start) : 0;
  run.status = pty.Stop(program.quit);
  if (run.status != 0) {
    std::fprintf(stderr, "pager_compare: %s ended with status %d\n", program.name.c_str(),
                 run.status);
    return std::nullopt;
  }
  return run;
}

// Takes its values by copy, so sorting does not disturb the caller's order. For an even count it
// averages the middle two: 1, 2, 4, 9 gives 3. An empty list gives 0.
double Median(std::vector<double> values) {
  if (values.empty()) {
    return 0;
  }
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

double Mean(const std::vector<double>& values) {
  double sum = 0;
  for (const double value : values) {
    sum += value;
  }
  // An empty list gives 0 rather than a division by zero.
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// The medians over runs of a figure of each run.
template <typename Figure>
double MedianOf(const std::vector<Run>& runs, Figure figure) {
  std::vector<double> values;
  for (const Run& run : runs) {
    values.push_back(figure(run));
  }
  return Median(values);
}

// The lower bound of each step of the key script, from the headless
// machine's screens: the first screen, then one change a key.
std::vector<int> Bounds(const std::vector<uint8_t>& image_file) {
  const foliant::document::LoadResult loaded =
      foliant::document::DocumentImage::FromFileBytes(image_file);
  if (!loaded.image) {
    std::fprintf(stderr, "pager_compare: %s\n", loaded.error.c_str());
    // An empty result is the failure signal: main compares the size with the key script before it
    // uses an entry.
    return {};
  }
  std::vector<foliant::bench::ModelScreen> screens;
  std::string keys;
  // A new machine replays the script from the start at each step with one key more, and only its
  // final screen is kept. Step 0 has no keys and gives the first screen.
  for (std::size_t step = 0; step <= KeyScript().size(); ++step) {
    if (step > 0) {
      // Key names are separated by one space, with none in front: "PgDn", then "PgDn PgDn".
      keys += (step > 1 ? " " : "") + KeyScript()[step - 1];
    }
    foliant::headless::KeyScript script;
    std::string error;
    foliant::headless::ParseKeyScript(keys, script, error);
    foliant::headless::HeadlessHost host(std::move(script), {});
    foliant::platform::Machine machine(host);
    foliant::viewer::RunViewer(machine, *loaded.image);
    screens.push_back(foliant::bench::ModelScreenOf(machine.Cells(), machine.Cursor()));
  }
  // Entry 0 is the first screen and entry n the change made by the nth key, an offset that main
  // relies on.
  std::vector<int> bounds = {foliant::bench::FirstScreenBound(screens[0])};
  for (std::size_t step = 1; step < screens.size(); ++step) {
    bounds.push_back(foliant::bench::ChangeBound(screens[step - 1], screens[step]));
  }
  return bounds;
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--runs" && i + 1 < argc) {
      options.runs = std::atoi(argv[++i]);
    } else if (word == "--foliant" && i + 1 < argc) {
      options.foliant = argv[++i];
    } else if (word == "--less" && i + 1 < argc) {
      options.less = argv[++i];
    } else if (word == "--idle-ms" && i + 1 < argc) {
      options.idle_ms = std::atoi(argv[++i]);
    } else if (word == "--dump" && i + 1 < argc) {
      options.dump = argv[++i];
    } else if (word == "--keep" && i + 1 < argc) {
      options.keep = argv[++i];
    } else if (word == "--terms" && i + 1 < argc) {
      std::string list = argv[++i];
      for (std::size_t start = 0; start <= list.size();) {
        const std::size_t end = std::min(list.find(',', start), list.size());
        if (end > start) {
          options.terms.push_back(list.substr(start, end - start));
        }
        start = end + 1;
      }
    } else {
      std::fprintf(stderr,
                   "usage: pager_compare [--runs N] [--foliant PATH] [--less PATH] "
                   "[--idle-ms N] [--dump FOLDER] [--keep FOLDER] [--terms TERM,...]\n");
      return false;
    }
  }
  return options.runs > 0 && options.idle_ms > 0;
}

void PrintRow(const char* figure,
              const char* unit,
              double less_s,
              double less,
              double foliant,
              double bound,
              const char* target,
              bool lower_is_met_by_bound,
              double target_ratio) {
  char bound_text[32] = "";
  char bound_ratio[32] = "";
  // A bound of 0 means the row has none, as for times and memory; both of its cells then stay
  // empty.
  if (bound > 0) {
    std::snprintf(bound_text, sizeof bound_text, "%.0f", bound);
    std::snprintf(bound_ratio, sizeof bound_ratio, "%.2f", foliant / bound);
  }
  char less_ratio[32] = "-";
  // A zero from less -S, common in the idle rows, leaves a dash instead of dividing by it.
  if (less_s > 0) {
    std::snprintf(less_ratio, sizeof less_ratio, "%.2f", foliant / less_s);
  }
  // The target is a multiple of either the bound or the figure of less -S. With a bound of 50 and
  // a ratio of 1.1, 54 bytes meet the target and 56 do not; the tiny allowance in the comparison
  // absorbs rounding.
  const double reference = lower_is_met_by_bound ? bound : less_s;
  // No target (a negative ratio), nothing at all (0), or at most the ratio.
  const char* met = target_ratio < 0                             ? ""
                    : target_ratio == 0                          ? (foliant <= 0 ? "yes" : "no")
                    : foliant <= reference * target_ratio + 1e-9 ? "yes"
                                                                 : "no";
  // Byte figures print whole and the others with two decimals, by way of the precision arguments.
  // The ratios and the verdict use the unrounded values.
  const bool bytes = std::strcmp(unit, "bytes") == 0;
  std::printf("| %-34s | %9.*f | %9.*f | %9.*f | %7s | %-16s | %6s | %6s | %-3s |\n", figure,
              bytes ? 0 : 2, less_s, bytes ? 0 : 2, less, bytes ? 0 : 2, foliant, bound_text,
              target, less_ratio, bound_ratio, met);
}

// --terms: Foliant and less -S on each terminal type, the bytes per PgDn and
// per Down; true when every run ended well.
bool CompareTerms(const std::vector<Program>& programs, const Options& options) {
  std::printf("Bytes per key, Foliant beside less -S; medians of %d runs\n\n", options.runs);
  std::printf("| %-16s | %-4s | %9s | %9s | %6s |\n", "TERM", "key", "less -S", "Foliant", "/less");
  std::printf("|------------------|------|-----------|-----------|--------|\n");
  for (const std::string& term : options.terms) {
    std::vector<std::vector<Run>> runs(2);
    for (int round = 0; round < options.runs; ++round) {
      for (std::size_t i = 0; i < runs.size(); ++i) {
        // What each sent goes to FOLDER/PROGRAM_TERM-STEP-KEY with --dump.
        Program named = programs[i];
        named.name += "_" + term;
        std::optional<Run> run = RunOnce(named, options, round == 0, term, true);
        if (!run) {
          std::fprintf(stderr, "pager_compare: %s on %s failed\n", programs[i].name.c_str(),
                       term.c_str());
          return false;
        }
        runs[i].push_back(std::move(*run));
      }
    }
    for (const char* key : {"PgDn", "Down"}) {
      const auto bytes = [&](std::size_t program) {
        return MedianOf(runs[program],
                        [key](const Run& run) { return Mean(run.key_bytes.at(key)); });
      };
      std::printf("| %-16s | %-4s | %9.0f | %9.0f | %6.2f |\n", term.c_str(), key, bytes(1),
                  bytes(0), bytes(0) / bytes(1));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    return 2;
  }
  char folder_pattern[] = "/tmp/pager-compare-XXXXXX";
  if (options.keep.empty() && mkdtemp(folder_pattern) == nullptr) {
    std::perror("pager_compare: temporary folder");
    return 1;
  }
  const std::string folder = options.keep.empty() ? folder_pattern : options.keep;
  const std::string text = foliant::bench::BenchmarkDocument();
  int result = 1;
  foliant::document::PackOptions pack;
  pack.title = foliant::bench::kBenchmarkTitle;
  const foliant::document::PackResult image = foliant::document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), pack);
  if (!image.error.empty() || !foliant::bench::WriteBenchmarkFiles(options.foliant, folder)) {
    std::fprintf(stderr, "pager_compare: the document would not pack: %s\n", image.error.c_str());
  } else {
    const std::vector<Program> programs = foliant::bench::Pagers(folder, options.less);
    if (!options.terms.empty()) {
      result = CompareTerms(programs, options) ? 0 : 1;
      if (options.keep.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
      }
      return result;
    }
    std::vector<std::vector<Run>> runs(programs.size());
    bool failed = false;
    for (int round = 0; round < options.runs && !failed; ++round) {
      for (std::size_t i = 0; i < programs.size() && !failed; ++i) {
        std::optional<Run> run = RunOnce(programs[i], options, round == 0);
        failed = !run;
        if (run) {
          runs[i].push_back(std::move(*run));
        }
      }
    }
    const std::vector<int> bounds = Bounds(image.file);
    if (!failed && bounds.size() == KeyScript().size() + 1) {
      result = 0;
      // The mean bound of each key of the script.
      std::map<std::string, std::vector<double>> key_bounds;
      for (std::size_t step = 0; step < KeyScript().size(); ++step) {
        key_bounds[KeyScript()[step]].push_back(bounds[step + 1]);
      }
      const auto median = [&runs](std::size_t program, auto figure) {
        return MedianOf(runs[program], figure);
      };
      const auto key_bytes = [&](std::size_t program, const std::string& key) {
        return median(program, [&key](const Run& run) { return Mean(run.key_bytes.at(key)); });
      };
      const auto key_ms = [&](std::size_t program, const std::string& key) {
        return median(program, [&key](const Run& run) { return Median(run.key_ms.at(key)); });
      };
      std::printf(
          "%zu bytes, %d lines; 80 x 25, TERM=xterm-256color; medians of %d interleaved runs\n\n",
          text.size(), foliant::bench::kBenchmarkLines, options.runs);
      std::printf("| %-34s | %9s | %9s | %9s | %7s | %-16s | %6s | %6s | %-3s |\n", "figure",
                  "less -S", "less", "Foliant", "bound", "target", "/less", "/bound", "met");
      std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(36, '-').c_str(),
                  std::string(11, '-').c_str(), std::string(11, '-').c_str(),
                  std::string(11, '-').c_str(), std::string(9, '-').c_str(),
                  std::string(18, '-').c_str(), std::string(8, '-').c_str(),
                  std::string(8, '-').c_str(), std::string(5, '-').c_str());
      const auto start = [](const Run& run) { return run.start_ms; };
      PrintRow("start to first screen (ms)", "ms", median(1, start), median(2, start),
               median(0, start), 0, "<= 0.8 x less -S", false, 0.8);
      const auto start_cpu = [](const Run& run) { return run.start_cpu_ms; };
      PrintRow("  processor time to it (ms)", "ms", median(1, start_cpu), median(2, start_cpu),
               median(0, start_cpu), 0, "", false, -1);
      const auto first = [](const Run& run) { return run.first_bytes; };
      PrintRow("bytes for the first screen", "bytes", median(1, first), median(2, first),
               median(0, first), bounds[0], "<= 1.1 x bound", true, 1.1);
      for (const auto& [key, label] : std::vector<std::pair<std::string, const char*>>{
               {"PgDn", "bytes per PgDn (x10 from the top)"}, {"Down", "bytes per Down (x10)"}}) {
        PrintRow(label, "bytes", key_bytes(1, key), key_bytes(2, key), key_bytes(0, key),
                 Mean(key_bounds[key]), "<= 1.1 x bound", true, 1.1);
      }
      for (const auto& [key, label] : std::vector<std::pair<std::string, const char*>>{
               {"PgDn", "key to last byte, PgDn (ms)"}, {"Down", "key to last byte, Down (ms)"}}) {
        PrintRow(label, "ms", key_ms(1, key), key_ms(2, key), key_ms(0, key), 0, "<= less -S",
                 false, 1.0);
      }
      const auto key_cpu = [&](std::size_t program, const std::string& key) {
        return median(program, [&key](const Run& run) { return Median(run.key_cpu_ms.at(key)); });
      };
      for (const auto& [key, label] : std::vector<std::pair<std::string, const char*>>{
               {"PgDn", "  processor time, PgDn (ms)"}, {"Down", "  processor time, Down (ms)"}}) {
        PrintRow(label, "ms", key_cpu(1, key), key_cpu(2, key), key_cpu(0, key), 0, "", false, -1);
      }
      const auto peak = [](const Run& run) { return run.peak_mb; };
      PrintRow("peak memory, VmHWM (MB)", "MB", median(1, peak), median(2, peak), median(0, peak),
               0, "<= less -S", false, 1.0);
      const auto idle_cpu = [](const Run& run) { return run.idle_cpu_ms; };
      PrintRow("idle: CPU ms in a second", "ms", median(1, idle_cpu), median(2, idle_cpu),
               median(0, idle_cpu), 0, "0", false, 0);
      const auto idle_wakeups = [](const Run& run) { return run.idle_wakeups + run.idle_bytes; };
      PrintRow("idle: wake-ups and bytes in a second", "bytes", median(1, idle_wakeups),
               median(2, idle_wakeups), median(0, idle_wakeups), 0, "0", false, 0);
      std::printf("\nThe rest of the key script (bytes per key, with the bound):\n\n");
      std::printf("| %-10s | %9s | %9s | %9s | %7s | %6s |\n", "key", "less -S", "less", "Foliant",
                  "bound", "/bound");
      std::printf("|------------|-----------|-----------|-----------|---------|--------|\n");
      for (const char* key : {"Up", "PgUp", "End", "Home"}) {
        const double bound = Mean(key_bounds[key]);
        std::printf("| %-10s | %9.0f | %9.0f | %9.0f | %7.0f | %6.2f |\n", key, key_bytes(1, key),
                    key_bytes(2, key), key_bytes(0, key), bound, key_bytes(0, key) / bound);
      }
      std::printf("\nDown held, %d keys typed at once:\n\n", kBurstKeys);
      std::printf("| %-10s | %9s | %9s | %9s |\n", "", "less -S", "less", "Foliant");
      std::printf("|------------|-----------|-----------|-----------|\n");
      const auto burst_bytes = [](const Run& run) { return run.burst_bytes; };
      const auto burst_ms = [](const Run& run) { return run.burst_ms; };
      std::printf("| %-10s | %9.0f | %9.0f | %9.0f |\n", "bytes out", median(1, burst_bytes),
                  median(2, burst_bytes), median(0, burst_bytes));
      std::printf("| %-10s | %9.1f | %9.1f | %9.1f |\n", "settled ms", median(1, burst_ms),
                  median(2, burst_ms), median(0, burst_ms));
    }
  }
  if (options.keep.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
