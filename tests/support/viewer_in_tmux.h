// The foliant program on a real terminal (a tmux pane), beside the headless
// machine that says what it must show.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/packer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/terminal/terminal_style.h"
#include "platform/machine.h"
#include "support/tmux_session.h"

namespace foliant::testing {

// What the pane runs.
enum class TmuxLaunch : uint8_t {
  kView,   // foliant view doc.img, then the arguments
  kBound,  // an executable that `foliant pack` made of the text, then the arguments
  kGuide,  // foliant with no image: the built-in guide (set image_file to it)
};

struct TmuxViewerConfig {
  TmuxLaunch launch = TmuxLaunch::kView;
  int columns = 80;
  int rows = 25;
  std::string term = "tmux-256color";
  std::string text;
  document::PackOptions pack;
  std::string arguments;     // after the image; shell words
  std::string redirections;  // such as "< /dev/null"
  std::string environment;   // such as "ESCDELAY=10"
  // env -i: TERM and `environment` alone. Otherwise the locale is UTF-8
  // (LC_ALL=C.UTF-8) unless `environment` says otherwise.
  bool empty_environment = false;
  // Shell words that run the command after them, around env and the program.
  std::string launcher;
  // The target the packed executable is made for (pack --target), or empty
  // for the default, and the shell words that run it (an emulator), if any.
  std::string target;
  std::string runner;
  // The image file the headless machine shows instead of the packed text.
  std::vector<uint8_t> image_file;
  // The pane's shell runs the program as a job (set -m): when the program
  // stops, the shell notes the terminal's settings, prints kSuspended and
  // reads a line, then brings the job back with fg.
  bool job_control = false;
};

// The fixture of the tests that run the program in tmux: each is skipped
// where tmux cannot run. Base is ::testing::Test or a TestWithParam.
template <typename Base>
class InTmux : public Base {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }
};
using TmuxTest = InTmux<::testing::Test>;
template <typename Param>
using TmuxTestWithParam = InTmux<::testing::TestWithParam<Param>>;

class ViewerInTmux {
 public:
  explicit ViewerInTmux(TmuxViewerConfig config);

  // Starts the program in the pane (`foliant view IMAGE` unless the launch
  // says otherwise) after noting the terminal's settings and setting a window
  // title; false if the document or tmux would not start.
  bool Start();
  TmuxSession& session() { return session_; }
  const TemporaryFolder& folder() const { return folder_; }

  // Presses a key in the pane, by its tmux name, and notes it in the key
  // script (by the script's name) that the headless machine is given.
  void Press(const std::string& tmux_key, const std::string& script_key);
  // Notes keys that reached the pane some other way.
  void Note(const std::string& script_keys);
  const std::string& keys() const { return keys_; }

  // Waits until the pane shows what the headless machine shows for the keys
  // so far, rows first_row .. first_row + rows - 1 from the pane's top.
  ::testing::AssertionResult ShowsHeadlessScreen(terminal::ColourDepth depth,
                                                 int first_row,
                                                 int rows,
                                                 uint8_t video_mode = 3);
  // The same, with the screen's first row on the pane's row `top` and its
  // first column on column `left`, and the pane's other cells blank.
  ::testing::AssertionResult ShowsHeadlessScreenAt(terminal::ColourDepth depth,
                                                   int first_row,
                                                   int rows,
                                                   int top,
                                                   int left,
                                                   uint8_t video_mode = 3);
  // Waits until the pane's cursor stands where the headless machine has it
  // after the keys so far (on a pane of 25 rows).
  ::testing::AssertionResult ShowsHeadlessCursor();
  // Waits until the pane's text holds a string.
  ::testing::AssertionResult ShowsText(const std::string& text);

  // The process id of foliant once it runs, or 0.
  int Pid() const;
  // The state letter of foliant's process (S while it sleeps in a wait, R
  // while it runs), or 0 when it cannot be read.
  char ProcessState() const;
  // Waits for foliant to end; its exit status (128 + signal when a signal
  // ended it), or none when it did not end in time.
  std::optional<int> WaitForExit();
  // The terminal's settings before the start and after the end (stty -g).
  std::string SettingsBefore() const;
  std::string SettingsAfter() const;
  // The terminal's settings while the program was last stopped (with job control).
  std::string SettingsWhileSuspended() const;
  static constexpr const char* kSuspended = "SUSPENDED>";
  // What the shell printed after the end, at the cursor foliant left.
  static constexpr const char* kPrompt = "PROMPT>";
  static constexpr const char* kShellTitle = "shell title";

 private:
  // The headless machine after the keys so far.
  struct Expected {
    std::unique_ptr<headless::HeadlessHost> host;
    std::unique_ptr<platform::Machine> machine;
  };
  Expected RunHeadless(uint8_t video_mode) const;
  // The shell words that start the program in the folder.
  std::string ProgramCommand();
  std::string SuspendedJobLoop() const;

  TmuxViewerConfig config_;
  TemporaryFolder folder_;
  TmuxSession session_;
  std::string keys_;
};

}  // namespace foliant::testing
