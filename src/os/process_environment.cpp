/*
 * Reads the process's environment, standard descriptors and /proc link afresh on each call,
 * keeping no state; only OpenClosedStandardStreams changes anything, and it belongs before other
 * opens, which could take descriptors 0 to 2.
 */
#include "os/process_environment.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include <limits.h>
#include <unistd.h>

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

bool LocaleUsesUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    std::string value = EnvironmentValue(name);
    // An empty value counts as unset, and the first non-empty one decides alone: LC_ALL=C gives
    // false even when LANG is en_US.UTF-8.
    if (value.empty()) {
      continue;
    }
    std::transform(value.begin(), value.end(), value.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
  }
  return false;
}

void OpenClosedStandardStreams() {
  // Each stream is opened against its use, so reading a stdin that was closed still fails instead
  // of meeting an end of file.
  for (const int standard : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (fcntl(standard, F_GETFD) != -1 || errno != EBADF) {
      continue;
    }
    // The lowest free number is this one, since those below it are open.
    const int opened = open("/dev/null", standard == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (opened >= 0 && opened != standard) {
      dup2(opened, standard);
      close(opened);
    }
  }
}

const char* RunningExecutablePath() {
  return "/proc/self/exe";
}

std::string RunningExecutableFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink(RunningExecutablePath(), path, sizeof path);
  // readlink adds no terminating zero and cuts a long path silently, so a completely filled buffer
  // is taken as cut and gives an empty result.
  if (length <= 0 || static_cast<std::size_t>(length) >= sizeof path) {
    return {};
  }
  std::string folder(path, static_cast<std::size_t>(length));
  folder.erase(folder.find_last_of('/') == std::string::npos ? 0 : folder.find_last_of('/'));
  return folder;
}

}  // namespace foliant::os
