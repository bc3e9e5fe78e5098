#include "os/print_spooler.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <algorithm>
#include <cctype>
#include <string_view>

#include "cp437/cp437.h"
#include "os/process_environment.h"
#include "os/sigpipe_block.h"

extern char** environ;

namespace foliant::os {

namespace {

constexpr std::size_t kTextChunk = 4096;

PrintMode ModeNamed(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value == "raw" ? PrintMode::kRaw : PrintMode::kText;
}

// Writes every byte unless an error stops it; the count written.
std::size_t WriteAll(int descriptor, std::span<const uint8_t> bytes) {
  SigpipeBlock block;
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = write(descriptor, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    written += static_cast<std::size_t>(count);
  }
  return written;
}

std::vector<char*> PointersTo(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

// Starts the client with `input` as its standard input and its output and
// errors thrown away: nothing it says may reach the viewer's screen. It runs
// in a session of its own, without the terminal, so that it cannot ask for a
// password there or get the terminal's signals; it starts with default signal
// handling and nothing blocked.
int SpawnClient(std::vector<std::string> arguments,
                std::vector<std::string> environment,
                int input) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t none;
  sigemptyset(&none);
  sigset_t all;
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
  const std::vector<char*> argv = PointersTo(arguments);
  const std::vector<char*> envp = PointersTo(environment);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

}  // namespace

SpoolerSettings SpoolerSettings::FromEnvironment(const std::vector<std::string>& environment) {
  SpoolerSettings settings;
  settings.environment = environment;
  if (std::string client = EnvironmentValueIn(environment, "FOLIANT_LP"); !client.empty()) {
    settings.client = std::move(client);
  }
  settings.ports[0] = {EnvironmentValueIn(environment, "FOLIANT_LPT1"),
                       ModeNamed(EnvironmentValueIn(environment, "FOLIANT_LPT1_MODE"))};
  settings.ports[1] = {EnvironmentValueIn(environment, "FOLIANT_LPT2"),
                       ModeNamed(EnvironmentValueIn(environment, "FOLIANT_LPT2_MODE"))};
  return settings;
}

// The spooler's text filters read UTF-8, so each byte goes as the glyph the
// screen shows for it.
std::string PrintableText(std::span<const uint8_t> bytes) {
  return cp437::PrintableUtf8(bytes);
}

std::vector<std::string> SpoolerArguments(const SpoolerSettings& settings, int port) {
  if (port != 1 && port != 2) {
    return {};
  }
  const PrinterPort& printer = settings.ports[port - 1];
  if (port == 2 && printer.destination.empty()) {
    return {};
  }
  std::vector<std::string> arguments{settings.client, "-s"};
  if (!printer.destination.empty()) {
    arguments.insert(arguments.end(), {"-d", printer.destination});
  }
  if (printer.mode == PrintMode::kRaw) {
    arguments.insert(arguments.end(), {"-o", "raw"});
  }
  return arguments;
}

PrintSpooler::PrintSpooler() {
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    environment.emplace_back(*entry);
  }
  settings_ = SpoolerSettings::FromEnvironment(environment);
}

PrintSpooler::PrintSpooler(SpoolerSettings settings) : settings_(std::move(settings)) {}

PrintSpooler::~PrintSpooler() {
  while (!jobs_.empty()) {
    Close(jobs_.begin()->first);
  }
}

int PrintSpooler::Open(int port) {
  std::vector<std::string> arguments = SpoolerArguments(settings_, port);
  if (arguments.empty()) {
    error_ = "FOLIANT_LPT2 names no printer";
    return -1;
  }
  int pipe_ends[2];
  if (pipe2(pipe_ends, O_CLOEXEC) != 0) {
    error_ = std::strerror(errno);
    return -1;
  }
  const int pid = SpawnClient(std::move(arguments), settings_.environment, pipe_ends[0]);
  close(pipe_ends[0]);
  if (pid < 0) {
    close(pipe_ends[1]);
    error_ = "the print spooler's client " + settings_.client + " cannot be started";
    return -1;
  }
  const int handle = next_handle_++;
  jobs_[handle] = Job{pid, pipe_ends[1], settings_.ports[port - 1].mode};
  return handle;
}

// In text mode the count taken is of the document's bytes, whatever their
// UTF-8 form takes; a chunk cut short by an error is not counted.
long PrintSpooler::Write(int handle, std::span<const uint8_t> bytes) {
  const auto job = jobs_.find(handle);
  if (job == jobs_.end()) {
    return -1;
  }
  const int input = job->second.input;
  if (job->second.mode == PrintMode::kRaw) {
    const std::size_t written = WriteAll(input, bytes);
    job->second.failed = job->second.failed || written < bytes.size();
    return written > 0 || bytes.empty() ? static_cast<long>(written) : -1;
  }
  std::size_t taken = 0;
  while (taken < bytes.size()) {
    const auto chunk = bytes.subspan(taken, std::min(kTextChunk, bytes.size() - taken));
    const std::string text = PrintableText(chunk);
    const auto encoded = std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (WriteAll(input, encoded) != encoded.size()) {
      job->second.failed = true;
      return taken > 0 ? static_cast<long>(taken) : -1;
    }
    taken += chunk.size();
  }
  return static_cast<long>(taken);
}

// Closing the client's input ends the job; the client is waited for, so no
// process is left behind.
bool PrintSpooler::Close(int handle) {
  const auto job = jobs_.find(handle);
  if (job == jobs_.end()) {
    return false;
  }
  close(job->second.input);
  int status = 0;
  pid_t waited = -1;
  while ((waited = waitpid(job->second.pid, &status, 0)) < 0 && errno == EINTR) {
  }
  const bool failed = job->second.failed;
  jobs_.erase(job);
  if (failed || waited < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error_ = "the print spooler did not take the job";
    return false;
  }
  return true;
}

}  // namespace foliant::os
