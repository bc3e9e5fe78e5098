// What the process was started with: its environment and its own executable.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace foliant::os {

// The environment as NAME=value strings, in order.
std::vector<std::string> ProcessEnvironment();

// A variable's value, or "" when it is not set.
std::string EnvironmentValue(const char* name);

// A variable's value in an environment given as NAME=value strings (a host's
// environment for its programs), or "" when it is not there.
inline std::string EnvironmentValueIn(const std::vector<std::string>& environment,
                                      std::string_view name) {
  for (const std::string& entry : environment) {
    if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
        entry[name.size()] == '=') {
      return entry.substr(name.size() + 1);
    }
  }
  return {};
}

// Whether the locale's characters are UTF-8: the first of LC_ALL, LC_CTYPE
// and LANG that is set and not empty names a UTF-8 locale (...UTF-8, ...utf8, in
// any case), as tmux and other terminal programs judge it. None set is the
// C locale, which is not UTF-8.
bool LocaleUsesUtf8();

// Opens /dev/null on each of the standard descriptors 0-2 that the process
// was started without, so that no file it opens later takes one of their
// numbers (an output opened as descriptor 2 would receive every message
// meant for standard error). Each is opened the other way round (standard
// input for writing, the outputs for reading), so that reading or writing it
// still fails as on a closed descriptor, and a closed standard output is
// still reported as one.
void OpenClosedStandardStreams();

// A path that opens the running executable itself.
const char* RunningExecutablePath();

// The folder the running executable was started from (its links resolved),
// or empty when the system does not say.
std::string RunningExecutableFolder();

}  // namespace foliant::os
