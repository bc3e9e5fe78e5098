/*
 * Prepares the files and command lines for a pager comparison and translates between key names and
 * terminal bytes. WriteBenchmarkFiles has to succeed before the commands from Pagers have anything
 * to open. The answer of ApplicationCursorKeys is in the form KeyBytes takes as its second
 * argument.
 */
#include "pager_programs.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <utility>

#include "bench_document.h"

extern char** environ;

namespace foliant::bench {

bool WriteBenchmarkFiles(const std::string& foliant, const std::string& folder) {
  {
    // The inner scope closes the stream, and so flushes the text, before the pack command reads
    // the file.
    std::ofstream file(folder + "/doc.txt", std::ios::binary);
    file << BenchmarkDocument();
    if (!file) {
      return false;
    }
  }
  return RunCommand({foliant, "pack", folder + "/doc.txt", "-o", folder + "/doc", "--title",
                     kBenchmarkTitle, "--quiet"});
}

std::vector<Program> Pagers(const std::string& folder, const std::string& less) {
  return {
      {"Foliant", {folder + "/doc"}, "\033"},
      {"less -S", {less, "-S", folder + "/doc.txt"}, "q"},
      {"less", {less, folder + "/doc.txt"}, "q"},
  };
}

std::string KeyBytes(const std::string& key, bool application) {
  const std::map<std::string, std::pair<const char*, const char*>> forms = {
      {"PgDn", {"\033[6~", "\033[6~"}}, {"PgUp", {"\033[5~", "\033[5~"}},
      {"Down", {"\033[B", "\033OB"}},   {"Up", {"\033[A", "\033OA"}},
      {"Home", {"\033[H", "\033OH"}},   {"End", {"\033[F", "\033OF"}},
  };
  // A key outside the table makes at() throw std::out_of_range.
  const auto& [normal, app] = forms.at(key);
  return application ? app : normal;
}

bool ApplicationCursorKeys(const std::string& output) {
  // The later switch wins: on at 10 and off at 50 gives false, and with neither present the mode
  // is normal.
  const std::size_t on = output.rfind("\033[?1h");
  const std::size_t off = output.rfind("\033[?1l");
  return on != std::string::npos && (off == std::string::npos || off < on);
}

bool RunCommand(const std::vector<std::string>& argv) {
  std::vector<char*> arguments;
  for (const std::string& argument : argv) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  pid_t pid = 0;
  // No PATH search happens here, so argv[0] must be a path.
  if (posix_spawn(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0) {
    return false;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace foliant::bench
