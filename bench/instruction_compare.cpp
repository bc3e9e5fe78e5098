// The instructions Foliant and `less -S` take for the same keys, each whole
// program under callgrind on a pseudo-terminal of 80 x 25
// (TERM=xterm-256color): from the start to the first key wait, per Down
// and per Up (--keys of each, one at a time, from the top and back), and
// from the quit key (Esc, less's q) to the exit. Between the steps
// callgrind_control dumps the counts so far and starts them again from
// nought, so that each step is counted alone; the instructions do not
// change from run to run the way times do.
//
// Usage: instruction_compare [--foliant PATH] [--less PATH] [--keys N] [--keep FOLDER]
//                            [--named] [--callgrind OPTION]...
// --keep leaves the document, the packed file and callgrind's files in FOLDER.
// --named runs Foliant as `foliant view` on the packed file instead of the
// packed file itself, whose symbols are stripped, so that callgrind_annotate
// names the functions in the files --keep leaves. --callgrind passes an
// option on to callgrind (--dump-instr=yes, say).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "pager_programs.h"
#include "program_on_pty.h"

extern char** environ;

namespace {

using foliant::bench::Clock;
using foliant::bench::ProgramOnPty;
using std::chrono::milliseconds;

constexpr int kRows = 25;
constexpr int kColumns = 80;

struct Options {
  std::string foliant = FOLIANT_BINARY;
  std::string less = "/usr/bin/less";
  std::string valgrind = "/usr/bin/valgrind";
  std::string callgrind_control = "/usr/bin/callgrind_control";
  int keys = 20;
  std::string keep;
  bool named = false;
  std::vector<std::string> callgrind_options;
};

// The counts of one program.
struct Counts {
  double start = 0;
  double per_down = 0;
  double per_up = 0;
  double quit = 0;
};

// Runs a command with its output thrown away; true when it exits with 0.
bool RunQuietly(const std::vector<std::string>& argv) {
  std::vector<char*> arguments;
  for (const std::string& argument : argv) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Waits for the program's answer to what was typed: its first byte, then
// until it has been quiet a while (the program under callgrind is slow).
bool Settle(ProgramOnPty& pty) {
  const auto deadline = Clock::now() + std::chrono::seconds(60);
  std::size_t bytes = 0;
  while (bytes == 0 && !pty.ended() && Clock::now() < deadline) {
    bytes += pty.ReadUntilQuiet(milliseconds(100), milliseconds(100)).bytes;
  }
  pty.ReadUntilQuiet(milliseconds(300), std::chrono::seconds(60));
  return bytes > 0 && !pty.ended();
}

// The instructions callgrind counted in one of its files.
std::optional<double> Instructions(const std::string& file_name) {
  std::ifstream file(file_name);
  std::string line;
  while (std::getline(file, line)) {
    if (line.rfind("totals:", 0) == 0 || line.rfind("summary:", 0) == 0) {
      return std::atof(line.c_str() + line.find(':') + 1);
    }
  }
  return std::nullopt;
}

std::optional<Counts> Count(const foliant::bench::Program& program,
                            const Options& options,
                            const std::string& folder,
                            const std::string& file_name) {
  const std::string out = folder + "/" + file_name;
  std::vector<std::string> argv = {options.valgrind, "--tool=callgrind",
                                   "--callgrind-out-file=" + out, "--log-file=" + out + ".log"};
  argv.insert(argv.end(), options.callgrind_options.begin(), options.callgrind_options.end());
  argv.insert(argv.end(), program.argv.begin(), program.argv.end());
  const std::vector<std::string> environment = {"TERM=xterm-256color", "LANG=C.UTF-8",
                                                "PATH=/usr/bin:/bin", "LESSHISTFILE=-"};
  ProgramOnPty pty;
  if (!pty.Start(argv, environment, kRows, kColumns) || !Settle(pty)) {
    std::fprintf(stderr, "instruction_compare: %s did not start\n", program.name.c_str());
    return std::nullopt;
  }
  const std::string pid = std::to_string(pty.pid());
  // Each dump ends a step and starts the next from nought: out.1 is the
  // start, out.2 the Downs, out.3 the Ups, out (at the exit) the quit.
  const auto dump = [&] { return RunQuietly({options.callgrind_control, "--dump", pid}); };
  bool ok = dump();
  for (const char* key : {"Down", "Up"}) {
    for (int i = 0; ok && i < options.keys; ++i) {
      pty.Type(foliant::bench::KeyBytes(key, foliant::bench::ApplicationCursorKeys(pty.output())));
      ok = Settle(pty);
    }
    ok = ok && dump();
  }
  const int status = pty.Stop(program.quit, std::chrono::seconds(60));
  const std::optional<double> start = Instructions(out + ".1");
  const std::optional<double> downs = Instructions(out + ".2");
  const std::optional<double> ups = Instructions(out + ".3");
  const std::optional<double> quit = Instructions(out);
  if (!ok || status != 0 || !start || !downs || !ups || !quit) {
    std::fprintf(stderr, "instruction_compare: %s could not be counted (status %d)\n",
                 program.name.c_str(), status);
    return std::nullopt;
  }
  return Counts{*start, *downs / options.keys, *ups / options.keys, *quit};
}

bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--foliant" && i + 1 < argc) {
      options.foliant = argv[++i];
    } else if (word == "--less" && i + 1 < argc) {
      options.less = argv[++i];
    } else if (word == "--keys" && i + 1 < argc) {
      options.keys = std::atoi(argv[++i]);
    } else if (word == "--keep" && i + 1 < argc) {
      options.keep = argv[++i];
    } else if (word == "--named") {
      options.named = true;
    } else if (word == "--callgrind" && i + 1 < argc) {
      options.callgrind_options.push_back(argv[++i]);
    } else {
      std::fprintf(stderr,
                   "usage: instruction_compare [--foliant PATH] [--less PATH] [--keys N] "
                   "[--keep FOLDER] [--named] [--callgrind OPTION]...\n");
      return false;
    }
  }
  return options.keys > 0;
}

void PrintRow(const char* figure, double less, double foliant, const char* target, double most) {
  const bool met = most < 0 || foliant <= less * most;
  std::printf("| %-36s | %11.0f | %11.0f | %-16s | %6.2f | %-3s |\n", figure, less, foliant, target,
              foliant / less,
              most < 0 ? ""
              : met    ? "yes"
                       : "no");
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    return 2;
  }
  char folder_pattern[] = "/tmp/instruction-compare-XXXXXX";
  if (options.keep.empty() && mkdtemp(folder_pattern) == nullptr) {
    std::perror("instruction_compare: temporary folder");
    return 1;
  }
  const std::string folder = options.keep.empty() ? folder_pattern : options.keep;
  int result = 1;
  if (!foliant::bench::WriteBenchmarkFiles(options.foliant, folder)) {
    std::fprintf(stderr, "instruction_compare: the document would not pack\n");
  } else {
    std::vector<foliant::bench::Program> pagers = foliant::bench::Pagers(folder, options.less);
    if (options.named) {
      pagers[0].argv = {options.foliant, "view", folder + "/doc"};
    }
    const std::optional<Counts> foliant = Count(pagers[0], options, folder, "foliant.callgrind");
    const std::optional<Counts> less = Count(pagers[1], options, folder, "less-S.callgrind");
    if (foliant && less) {
      result = 0;
      std::printf(
          "Each program whole under callgrind, 80 x 25, TERM=xterm-256color; %d keys "
          "of each, one at a time\n\n",
          options.keys);
      std::printf("| %-36s | %11s | %11s | %-16s | %6s | %-3s |\n", "instructions", "less -S",
                  "Foliant", "target", "/less", "met");
      std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(38, '-').c_str(),
                  std::string(13, '-').c_str(), std::string(13, '-').c_str(),
                  std::string(18, '-').c_str(), std::string(8, '-').c_str(),
                  std::string(5, '-').c_str());
      PrintRow("start to the first key wait", less->start, foliant->start, "", -1);
      PrintRow("per Down, from the top", less->per_down, foliant->per_down, "<= 0.8 x less -S",
               0.8);
      PrintRow("per Up, back to the top", less->per_up, foliant->per_up, "<= 0.8 x less -S", 0.8);
      PrintRow("quit key to exit (Esc, less's q)", less->quit, foliant->quit, "", -1);
    }
  }
  if (options.keep.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
  return result;
}
