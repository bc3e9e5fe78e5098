#include "os/process_environment.h"

#include <cstdlib>

extern char** environ;

namespace foliant::os {

std::vector<std::string> ProcessEnvironment() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  return environment;
}

std::string EnvironmentValue(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

const char* RunningExecutablePath() {
  return "/proc/self/exe";
}

}  // namespace foliant::os
