// A tmux server of its own for one test: a pane of a given size running a
// command, keys sent to it, its screen and state read back.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "terminal_model/terminal_screen.h"

namespace foliant::testing {

// A folder of its own under the system's temporary folder, removed at the end.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// The server's socket lies in a folder of the session's own, so that the
// socket goes with the folder when the session ends, whether the server was
// killed or ended by itself.
class TmuxSession {
 public:
  // Whether tmux can be run here.
  static bool Available();

  TmuxSession(int columns, int rows);
  ~TmuxSession();
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Starts the pane running a shell command; false if tmux refused.
  bool Start(const std::string& shell_command);
  // Sends keys by their tmux names (PgDn, Down, Escape, S, ...).
  void SendKeys(const std::vector<std::string>& keys);
  // Pastes text into the pane as a terminal's paste does (tmux's line feeds
  // become carriage returns, as Enter sends), bracketed when the pane's
  // program asked for bracketed paste.
  void Paste(const std::string& text);
  void Resize(int columns, int rows);
  // Appends every byte the pane's program writes from now on to a file.
  void PipeOutput(const std::string& path);

  // The pane's screen with its renditions.
  TerminalScreen Screen();
  // A tmux format for the pane, such as #{cursor_flag}.
  std::string Display(const std::string& format);

  // Polls until the condition holds; false when the time runs out.
  static bool WaitFor(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(20));

  int columns() const { return columns_; }
  int rows() const { return rows_; }

 private:
  std::string Tmux(const std::vector<std::string>& arguments, int* status = nullptr);

  TemporaryFolder socket_folder_;
  std::string socket_;
  int columns_;
  int rows_;
  bool started_ = false;
};

// Runs a program with arguments and returns its standard output.
std::string RunProgram(const std::vector<std::string>& argv, int* status = nullptr);

// A file's contents, or "" when it cannot be read.
std::string ReadFileText(const std::string& path);
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);
// Quotes a word for the shell.
std::string ShellQuote(const std::string& word);

}  // namespace foliant::testing
