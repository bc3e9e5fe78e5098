#include "support/viewer_in_tmux.h"

#include "support/test_support.h"

namespace foliant::testing {

ViewerInTmux::ViewerInTmux(TmuxViewerConfig config)
    : config_(std::move(config)), session_(config_.columns, config_.rows) {}

bool ViewerInTmux::Start() {
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(config_.text.data()), config_.text.size()),
      config_.pack);
  if (!packed.error.empty() || folder_.path().empty()) {
    return false;
  }
  WriteFileBytes(folder_.File("doc.img"), packed.file);
  const std::string script =
      "cd " + ShellQuote(folder_.path()) + " || exit\n" +
      "ulimit -c 0\n"
      "stty -g > before\n"
      "printf '\\033]2;" +
      kShellTitle + "\\007'\n" +
      "sh -c 'echo $$ > pid; exec \"$@\"' foliant env TERM=" + ShellQuote(config_.term) + " " +
      config_.environment + " " + ShellQuote(FOLIANT_BINARY) + " view doc.img " +
      config_.arguments + " " + config_.redirections + " 2> stderr\n" +
      "code=$?\n"
      "stty -g > after\n"
      "printf '" +
      kPrompt + "'\n" +
      "echo $code > status.tmp && mv status.tmp status\n"
      "exec sleep 600\n";
  WriteFileBytes(folder_.File("run.sh"), std::vector<uint8_t>(script.begin(), script.end()));
  return session_.Start("sh " + ShellQuote(folder_.File("run.sh")));
}

void ViewerInTmux::Press(const std::string& tmux_key, const std::string& script_key) {
  session_.SendKeys({tmux_key});
  Note(script_key);
}

void ViewerInTmux::Note(const std::string& script_keys) {
  if (!keys_.empty()) {
    keys_ += ' ';
  }
  keys_ += script_keys;
}

::testing::AssertionResult ViewerInTmux::ShowsHeadlessScreen(platform::ColourDepth depth,
                                                             int first_row,
                                                             int rows,
                                                             uint8_t video_mode) {
  RunConfig run_config;
  run_config.pack = config_.pack;
  run_config.host.video_mode = video_mode;
  run_config.viewer.commands = output::CommandPolicy::kRefuse;
  HeadlessRun expected(config_.text, keys_, run_config);
  std::string differences;
  std::string shown;
  const bool matched = TmuxSession::WaitFor([&] {
    const TerminalScreen screen = session_.Screen();
    differences = CompareWithGrid(screen, expected.machine().Cells(), depth, first_row, rows);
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
  const std::size_t end_of_name = stat.rfind(')');
  if (end_of_name == std::string::npos || end_of_name + 2 >= stat.size()) {
    return 0;
  }
  return stat[end_of_name + 2];
}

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

std::string ViewerInTmux::SettingsBefore() const { return ReadFileText(folder_.File("before")); }

std::string ViewerInTmux::SettingsAfter() const { return ReadFileText(folder_.File("after")); }

}  // namespace foliant::testing
