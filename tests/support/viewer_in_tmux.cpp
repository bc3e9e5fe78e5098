/*
 * Runs the foliant program in a tmux pane and compares the pane with a headless run of the same
 * image and keys. Start puts the image and a shell script in the temporary folder and launches the
 * script, which leaves the process id, exit status and terminal settings in files there for the
 * later methods to read. Press and Note build up one key script, and each comparison with the
 * headless machine replays all of it on a fresh one, then polls the pane until both agree or time
 * runs out. Keys must therefore be noted before the check that depends on them.
 */
#include "support/viewer_in_tmux.h"

#include <cstdio>

#include "hosts/headless/key_script.h"
#include "support/test_support.h"
#include "viewer/run.h"

namespace foliant::testing {

// The size is read from config_, not from the parameter, which has been moved from by then;
// config_ is declared first and so is ready.
ViewerInTmux::ViewerInTmux(TmuxViewerConfig config)
    : config_(std::move(config)), session_(config_.columns, config_.rows) {}

// A bound executable is made as a user makes one, by `foliant pack`, from
// the text and the pack options.
std::string ViewerInTmux::ProgramCommand() {
  // The view and guide launches need no packing and return here. The relative names doc.img and
  // ./doc work because the script changes to the folder first.
  switch (config_.launch) {
    case TmuxLaunch::kView:
      return ShellQuote(FOLIANT_BINARY) + " view doc.img " + config_.arguments;
    case TmuxLaunch::kGuide:
      return ShellQuote(FOLIANT_BINARY) + " " + config_.arguments;
    case TmuxLaunch::kBound:
      break;
  }
  WriteFileBytes(folder_.File("doc.txt"),
                 std::vector<uint8_t>(config_.text.begin(), config_.text.end()));
  // Room for two hex digits and the terminator: attribute 0x1F becomes "1F".
  char colour[3];
  std::snprintf(colour, sizeof colour, "%02X", config_.pack.text_attribute);
  std::vector<std::string> pack = {FOLIANT_BINARY, "pack", folder_.File("doc.txt"), "-o",
                                   folder_.File("doc")};
  pack.insert(pack.end(), {"--colour", colour, "--title", config_.pack.title});
  if (!config_.target.empty()) {
    pack.insert(pack.end(), {"--target", config_.target});
  }
  // Each notice line gets a line feed, so the lines "a" and "b" make a file of "a\nb\n".
  if (!config_.pack.notice.empty()) {
    std::string notice;
    for (const std::string& line : config_.pack.notice) {
      notice += line + "\n";
    }
    WriteFileBytes(folder_.File("notice.txt"), std::vector<uint8_t>(notice.begin(), notice.end()));
    pack.insert(pack.end(), {"--notice", folder_.File("notice.txt")});
  }
  int status = -1;
  RunProgram(pack, &status);
  // An empty command means that packing failed, and Start gives up on it. Without a runner the
  // command merely begins with a space, which the shell ignores.
  return status == 0 ? config_.runner + " ./doc " + config_.arguments : "";
}

bool ViewerInTmux::Start() {
  if (folder_.path().empty()) {
    return false;
  }
  // A packed image is stored back in config_ because RunHeadless loads its document from there; an
  // image given by the test is used unchanged.
  if (config_.image_file.empty()) {
    const document::PackResult packed = document::PackImage(
        std::span(reinterpret_cast<const uint8_t*>(config_.text.data()), config_.text.size()),
        config_.pack);
    if (!packed.error.empty()) {
      return false;
    }
    config_.image_file = packed.file;
  }
  WriteFileBytes(folder_.File("doc.img"), config_.image_file);
  const std::string program = ProgramCommand();
  if (program.empty()) {
    return false;
  }
  // The order of the script matters. The settings are saved before the program can change them,
  // and the exit code is kept before another command replaces $?. The inner sh writes its own
  // process id and then uses exec, which keeps that id for the command it becomes. The status is
  // written under another name and renamed, so a poll never sees it half written, and it comes
  // last, when the after file and the prompt are already done. The final sleep keeps the pane open
  // for reading.
  const std::string script = "cd " + ShellQuote(folder_.path()) + " || exit\n" +
                             "ulimit -c 0\n"
                             "stty -g > before\n"
                             "printf '\\033]2;" +
                             kShellTitle + "\\007'\n" + (config_.job_control ? "set -m\n" : "") +
                             "sh -c 'echo $$ > pid; exec \"$@\"' foliant " + config_.launcher +
                             " env " + (config_.empty_environment ? "-i " : "LC_ALL=C.UTF-8 ") +
                             "TERM=" + ShellQuote(config_.term) + " " + config_.environment + " " +
                             program + " " + config_.redirections + " 2> stderr\n" + "code=$?\n" +
                             SuspendedJobLoop() +
                             "stty -g > after\n"
                             "printf '" +
                             kPrompt + "'\n" +
                             "echo $code > status.tmp && mv status.tmp status\n"
                             "exec sleep 600\n";
  WriteFileBytes(folder_.File("run.sh"), std::vector<uint8_t>(script.begin(), script.end()));
  return session_.Start("sh " + ShellQuote(folder_.File("run.sh")));
}

// With job control, a job stopped by SIGTSTP (status 128 + 20) is noted and
// brought back once the pane gets a line.
std::string ViewerInTmux::SuspendedJobLoop() const {
  if (!config_.job_control) {
    return {};
  }
  // The status of fg becomes the new code: a program stopped again gives 148 and goes round once
  // more, while an exit with 0 leaves the loop and is what the script reports. Each stop
  // overwrites the suspended file.
  return std::string(
             "while [ \"$code\" = 148 ]; do\n"
             "  stty -g > suspended\n"
             "  printf '") +
         kSuspended +
         "'\n"
         "  read line\n"
         "  fg\n"
         "  code=$?\n"
         "done\n";
}

void ViewerInTmux::Press(const std::string& tmux_key, const std::string& script_key) {
  session_.SendKeys({tmux_key});
  Note(script_key);
}

// Keys are joined by single spaces: noting "a" and then "b" gives "a b".
void ViewerInTmux::Note(const std::string& script_keys) {
  if (!keys_.empty()) {
    keys_ += ' ';
  }
  keys_ += script_keys;
}

// Each call starts from a new host and machine and replays the keys from the first one. The
// machine is built on the host, so both are returned together, with the host declared first and
// thus destroyed last.
ViewerInTmux::Expected ViewerInTmux::RunHeadless(uint8_t video_mode) const {
  headless::KeyScript script;
  std::string error;
  EXPECT_TRUE(headless::ParseKeyScript(keys_, script, error)) << error;
  headless::HeadlessOptions host_options;
  host_options.video_mode = video_mode;
  Expected expected;
  expected.host = std::make_unique<headless::HeadlessHost>(std::move(script), host_options);
  expected.machine = std::make_unique<platform::Machine>(*expected.host);
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(config_.image_file);
  EXPECT_TRUE(loaded.image) << loaded.error;
  // A failed expectation does not stop the function: with no image the test is marked failed and
  // the machine is returned without a viewer having run on it.
  if (loaded.image) {
    viewer::ViewerOptions viewer_options;
    viewer_options.commands = output::CommandPolicy::kRefuse;
    viewer::RunViewer(*expected.machine, *loaded.image, viewer_options);
  }
  return expected;
}

::testing::AssertionResult ViewerInTmux::ShowsHeadlessScreen(terminal::ColourDepth depth,
                                                             int first_row,
                                                             int rows,
                                                             uint8_t video_mode) {
  return ShowsHeadlessScreenAt(depth, first_row, rows, 0, 0, video_mode);
}

::testing::AssertionResult ViewerInTmux::ShowsHeadlessScreenAt(terminal::ColourDepth depth,
                                                               int first_row,
                                                               int rows,
                                                               int top,
                                                               int left,
                                                               uint8_t video_mode) {
  // The headless run happens once, since its keys are fixed for this check; only the pane is
  // captured again on each poll.
  const Expected expected = RunHeadless(video_mode);
  std::string differences;
  std::string shown;
  const bool matched = TmuxSession::WaitFor([&] {
    const TerminalScreen screen = session_.Screen();
    // Both strings are replaced on every poll, so a failure reports the last capture and not an
    // earlier state.
    differences =
        CompareWithGrid(screen, expected.machine->Cells(), depth, first_row, rows, top, left);
    shown = screen.Text();
    return differences.empty();
  });
  if (matched) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "after keys '" << keys_ << "' the pane differs:\n"
                                       << differences << "the pane shows:\n"
                                       << shown;
}

::testing::AssertionResult ViewerInTmux::ShowsHeadlessCursor() {
  // The position is copied out before the temporary headless run is destroyed at the end of this
  // statement.
  const platform::CursorPosition cursor = RunHeadless(platform::kModeColour80).machine->Cursor();
  // Row before column, to match the cursor_y,cursor_x format below: row 3, column 10 gives "3,10".
  const std::string wanted = std::to_string(cursor.row) + "," + std::to_string(cursor.column);
  std::string shown;
  if (TmuxSession::WaitFor([&] {
        shown = session_.Display("#{cursor_y},#{cursor_x}");
        return shown == wanted;
      })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << "after keys '" << keys_ << "' the cursor is at " << shown << ", expected " << wanted;
}

::testing::AssertionResult ViewerInTmux::ShowsText(const std::string& text) {
  std::string shown;
  const bool found = TmuxSession::WaitFor([&] {
    shown = session_.Screen().Text();
    return shown.find(text) != std::string::npos;
  });
  if (found) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the pane never showed '" << text << "'; it shows:\n"
                                       << shown;
}

// Does not wait: until the script has written the file the answer is 0. The line feed after the
// number ends the conversion.
int ViewerInTmux::Pid() const {
  const std::string text = ReadFileText(folder_.File("pid"));
  return text.empty() ? 0 : std::stoi(text);
}

char ViewerInTmux::ProcessState() const {
  const int pid = Pid();
  if (pid <= 0) {
    return 0;
  }
  // The state follows the name in parentheses, which may itself hold any byte.
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  // The search runs from the end because the name may hold a parenthesis: in "42 (a) b) S 1" the
  // last one is followed by a space and then the state S.
  const std::size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos || end_of_name + 2 >= stat.size()) {
    return 0;
  }
  return stat[end_of_name + 2];
}

// The renamed status file appears complete, so text in it is enough to convert. No value means the
// wait timed out, which differs from an exit status of 0.
std::optional<int> ViewerInTmux::WaitForExit() {
  std::string status;
  if (!TmuxSession::WaitFor([&] {
        status = ReadFileText(folder_.File("status"));
        return !status.empty();
      })) {
    return std::nullopt;
  }
  return std::stoi(status);
}

std::string ViewerInTmux::SettingsBefore() const {
  return ReadFileText(folder_.File("before"));
}

// This file is written before the status, so it is complete once WaitForExit has returned a value;
// read earlier, it may still be empty.
std::string ViewerInTmux::SettingsAfter() const {
  return ReadFileText(folder_.File("after"));
}

// Empty if the program was never stopped or ran without job control.
std::string ViewerInTmux::SettingsWhileSuspended() const {
  return ReadFileText(folder_.File("suspended"));
}

}  // namespace foliant::testing
