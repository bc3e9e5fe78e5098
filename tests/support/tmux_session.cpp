/*
 * Drives a private tmux server by running the tmux program once for each operation on the pane.
 * Those operations go through Tmux, which adds the server's own socket to the words and passes
 * them to RunProgram, which spawns the program and collects its output. Start creates the session
 * named test that the other commands address, so it comes first. The free functions and the folder
 * class at the end supply the files and the shell quoting.
 */
#include "support/tmux_session.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace foliant::testing {

// When no pipe can be made, status is left untouched, so callers set it to -1 beforehand.
std::string RunProgram(const std::vector<std::string>& argv, int* status) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", 0, 0);
  std::vector<char*> arguments;
  for (const std::string& argument : argv) {
    arguments.push_back(const_cast<char*>(argument.c_str()));
  }
  arguments.push_back(nullptr);
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Reading ends only when no write end is left open, so the parent's copy must go first or the
  // loop below would wait forever.
  close(pipe_fds[1]);
  std::string output;
  char buffer[4096];
  ssize_t count;
  // The output is drained before the wait: a program that fills the pipe would otherwise block and
  // never exit.
  while ((count = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    output.append(buffer, static_cast<std::size_t>(count));
  }
  close(pipe_fds[0]);
  int wait_status = 0;
  if (spawned == 0) {
    waitpid(pid, &wait_status, 0);
  }
  if (status != nullptr) {
    *status = spawned == 0 && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  }
  return output;
}

bool TmuxSession::Available() {
  int status = -1;
  RunProgram({"tmux", "-V"}, &status);
  return status == 0;
}

// The folder is declared before the socket path, so it exists when the path is formed. It is also
// removed after the destructor's body, so kill-server still finds the socket.
TmuxSession::TmuxSession(int columns, int rows)
    : socket_(socket_folder_.File("tmux")), columns_(columns), rows_(rows) {}

TmuxSession::~TmuxSession() {
  if (started_) {
    Tmux({"kill-server"});
  }
}

// The null configuration file keeps a user's tmux settings out of the test.
std::string TmuxSession::Tmux(const std::vector<std::string>& arguments, int* status) {
  std::vector<std::string> argv = {"tmux", "-u", "-S", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return RunProgram(argv, status);
}

bool TmuxSession::Start(const std::string& shell_command) {
  int status = -1;
  Tmux({"new-session", "-d", "-s", "test", "-x", std::to_string(columns_), "-y",
        std::to_string(rows_), shell_command},
       &status);
  started_ = status == 0;
  return started_;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", "test"};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

// The text goes through a named buffer, which -d deletes after pasting; the -- keeps text that
// begins with a dash from being read as an option.
void TmuxSession::Paste(const std::string& text) {
  Tmux({"set-buffer", "-b", "test", "--", text});
  Tmux({"paste-buffer", "-p", "-d", "-b", "test", "-t", "test"});
}

// The new size is kept because Screen parses its capture by it.
void TmuxSession::Resize(int columns, int rows) {
  columns_ = columns;
  rows_ = rows;
  Tmux({"resize-window", "-t", "test", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::PipeOutput(const std::string& path) {
  Tmux({"pipe-pane", "-t", "test", "-o", "cat >> " + ShellQuote(path)});
}

// The capture keeps escape sequences (-e) and trailing spaces (-N), so coloured blanks at a row's
// end survive.
TerminalScreen TmuxSession::Screen() {
  return TerminalScreen::FromCapture(Tmux({"capture-pane", "-p", "-e", "-N", "-t", "test"}), rows_,
                                     columns_);
}

std::string TmuxSession::Display(const std::string& format) {
  std::string value = Tmux({"display-message", "-p", "-t", "test", format});
  // tmux ends its answer with a line feed; without it a caller can compare exactly, as with
  // "3,10".
  while (!value.empty() && value.back() == '\n') {
    value.pop_back();
  }
  return value;
}

// The condition is tested before the clock, so it runs at least once even with a zero timeout.
bool TmuxSession::WaitFor(const std::function<bool()>& condition,
                          std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) {
      return true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

TemporaryFolder::TemporaryFolder() {
  // mkdtemp rewrites the X's in place; if it fails, path_ stays empty and the destructor removes
  // nothing.
  std::string pattern = (std::filesystem::temp_directory_path() / "foliant-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) {
    path_ = pattern;
  }
}

TemporaryFolder::~TemporaryFolder() {
  if (!path_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
}

// A file that does not exist yet reads as "", which lets callers poll for it.
std::string ReadFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A quote inside the word closes the string, adds an escaped quote and reopens it: it's becomes
// 'it'\''s'.
std::string ShellQuote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  return quoted + "'";
}

}  // namespace foliant::testing
