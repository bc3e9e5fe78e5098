// The run escape on a real terminal: the command has the terminal to itself
// on the blue screen, its output stays there with the closing message until
// a key, and the viewer takes the terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>

#include "support/test_support.h"
#include "support/viewer_harness.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using terminal::ColourDepth;

constexpr int kCommandLine = 30;  // on the second page, which PgDn shows
constexpr const char* kPressKey = "Press any key to continue.......";

// A document of numbered lines whose line 30 runs a command.
TmuxViewerConfig Document(const std::string& command) {
  TmuxViewerConfig config;
  config.text = LinesWith(60, {{kCommandLine, "Line 30 runs ~/X{" + command + "}"}});
  config.pack.title = "Command Test";
  return config;
}

// The two ways a document's commands are allowed to run.
struct Launch {
  const char* name;
  TmuxLaunch launch;
  const char* arguments;
};
constexpr Launch kLaunches[] = {
    {"view --allow-commands", TmuxLaunch::kView, "--allow-commands"},
    // A bound executable reads no argument: this one is shown the document.
    {"bound executable", TmuxLaunch::kBound, "--help"},
};

TmuxViewerConfig Launched(TmuxViewerConfig config, const Launch& launch) {
  config.launch = launch.launch;
  config.arguments = launch.arguments;
  return config;
}

class CommandsInTmux : public TmuxTest {};

// Waits until the pane is the blue command screen holding the lines from
// its top left, every other cell blank, all in bright white on blue.
::testing::AssertionResult ShowsBlueScreen(ViewerInTmux& viewer,
                                           const std::vector<std::string>& lines) {
  std::string differences;
  std::string shown;
  const bool matched = TmuxSession::WaitFor([&] {
    const TerminalScreen screen = viewer.session().Screen();
    shown = screen.Text();
    differences.clear();
    for (int row = 0; row < platform::kRows; ++row) {
      const std::string line = row < static_cast<int>(lines.size()) ? lines[row] : "";
      for (int column = 0; column < platform::kColumns; ++column) {
        const auto character =
            static_cast<uint8_t>(column < static_cast<int>(line.size()) ? line[column] : ' ');
        if (!(testing::Shown(screen.At(row, column)) ==
              testing::Shown(ExpectedCell({character, 0x1F}, terminal::ColourDepth::k256)))) {
          differences += "row " + std::to_string(row) + " column " + std::to_string(column) + "\n";
          return false;
        }
      }
    }
    return true;
  });
  if (matched) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the pane is not the blue screen; first difference at "
                                       << differences << "the pane shows:\n"
                                       << shown;
}

// PgDn draws line 30, whose command takes over the screen.
void ShowTheCommandLine(ViewerInTmux& viewer) {
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("PgDn", "PgDn");
}

// A key after the message: the first page again, as the headless machine
// shows it for the same keys and as it showed at the start; then Esc, and
// the terminal as it was.
void KeyThenFirstPageThenExit(ViewerInTmux& viewer, const TmuxViewerConfig& config) {
  viewer.Press("x", "x");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  RunConfig run_config;
  run_config.pack = config.pack;
  const HeadlessRun first_page(config.text, "", run_config);
  EXPECT_EQ(CompareWithGrid(viewer.session().Screen(), first_page.machine().Cells(),
                            terminal::ColourDepth::k256, 0, 25),
            "");
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
  EXPECT_EQ(ReadFileText(viewer.folder().File("stderr")), "");
}

TEST_F(CommandsInTmux, EchoAndLsOnTheBlueScreen) {
  for (const Launch& launch : kLaunches) {
    SCOPED_TRACE(launch.name);
    const TmuxViewerConfig config = Launched(Document("echo hello from echo; ls listing"), launch);
    ViewerInTmux viewer(config);
    // The command runs in the viewer's folder.
    for (const char* name : {"listing", "listing/alpha", "listing/beta", "listing/gamma"}) {
      std::filesystem::create_directory(viewer.folder().File(name));
    }
    ASSERT_NO_FATAL_FAILURE(ShowTheCommandLine(viewer));
    ASSERT_TRUE(ShowsBlueScreen(viewer, {"hello from echo", "alpha  beta  gamma", "", kPressKey}));
    ASSERT_NO_FATAL_FAILURE(KeyThenFirstPageThenExit(viewer, config));
  }
}

// The child reads its answer from the terminal, in the terminal's own line
// editing, with the echo on.
TEST_F(CommandsInTmux, TheCommandReadsTheTerminal) {
  for (const Launch& launch : kLaunches) {
    SCOPED_TRACE(launch.name);
    const TmuxViewerConfig config =
        Launched(Document("printf 'name? '; read x; echo got:$x"), launch);
    ViewerInTmux viewer(config);
    ASSERT_NO_FATAL_FAILURE(ShowTheCommandLine(viewer));
    // The question shows once the child runs and owns the terminal.
    ASSERT_TRUE(ShowsBlueScreen(viewer, {"name? "}));
    viewer.session().SendKeys({"-l", "hello"});
    viewer.session().SendKeys({"Enter"});
    ASSERT_TRUE(ShowsBlueScreen(viewer, {"name? hello", "got:hello", "", kPressKey}));
    ASSERT_NO_FATAL_FAILURE(KeyThenFirstPageThenExit(viewer, config));
  }
}

// Whatever the command does to the terminal's settings, the viewer's keys
// work afterwards and the shell gets its settings back at the end.
TEST_F(CommandsInTmux, ACommandThatChangesTheSettings) {
  const TmuxViewerConfig config =
      Launched(Document("stty -echo -icanon -isig; echo settings changed"), kLaunches[0]);
  ViewerInTmux viewer(config);
  ASSERT_NO_FATAL_FAILURE(ShowTheCommandLine(viewer));
  ASSERT_TRUE(ShowsBlueScreen(viewer, {"settings changed", "", kPressKey}));
  ASSERT_NO_FATAL_FAILURE(KeyThenFirstPageThenExit(viewer, config));
}

// Ctrl+C goes to the command, which ends; the viewer goes on.
TEST_F(CommandsInTmux, CtrlCEndsTheCommandNotTheViewer) {
  const TmuxViewerConfig config = Launched(Document("echo sleeping; sleep 600"), kLaunches[0]);
  ViewerInTmux viewer(config);
  ASSERT_NO_FATAL_FAILURE(ShowTheCommandLine(viewer));
  ASSERT_TRUE(ShowsBlueScreen(viewer, {"sleeping"}));
  viewer.session().SendKeys({"C-c"});
  ASSERT_TRUE(viewer.ShowsText(kPressKey));
  ASSERT_GT(viewer.Pid(), 0);
  EXPECT_EQ(kill(viewer.Pid(), 0), 0) << "the viewer is still running";
  ASSERT_NO_FATAL_FAILURE(KeyThenFirstPageThenExit(viewer, config));
}

// Whether a process is gone, or is a zombie that nobody has reaped yet.
bool ProcessEnded(int pid) {
  const std::string stat = ReadFileText("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t end_of_name = stat.rfind(')');
  return end_of_name == std::string::npos ||
         (end_of_name + 2 < stat.size() && stat[end_of_name + 2] == 'Z');
}

// SIGTERM or SIGHUP to the viewer while a command runs goes on to the
// command's process group; the viewer waits for the command to end, gives
// the terminal back and ends by the signal. No command is left behind, not
// even one that takes its time over the signal.
TEST_F(CommandsInTmux, EndingTheViewerEndsTheCommandFirst) {
  const struct {
    const char* name;
    int signal_number;
    const char* command;
  } cases[] = {
      {"SIGTERM", SIGTERM, "echo $$ > child; echo running; exec sleep 600"},
      {"SIGHUP", SIGHUP, "echo $$ > child; echo running; exec sleep 600"},
      {"SIGUSR1", SIGUSR1, "echo $$ > child; echo running; exec sleep 600"},
      {"a job in the command", SIGTERM, "echo $$ > child; echo running; sleep 600 | cat"},
      // The command finishes its own work before it ends.
      {"a command that takes its time", SIGTERM,
       "trap 'sleep 1; : > finished; exit 3' TERM; echo $$ > child; echo running; "
       "while :; do sleep 1; done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TmuxViewerConfig config = Launched(Document(c.command), kLaunches[0]);
    ViewerInTmux viewer(config);
    ASSERT_NO_FATAL_FAILURE(ShowTheCommandLine(viewer));
    ASSERT_TRUE(ShowsBlueScreen(viewer, {"running"}));
    const std::string child_text = ReadFileText(viewer.folder().File("child"));
    ASSERT_FALSE(child_text.empty());
    const int child = std::stoi(child_text);
    ASSERT_EQ(kill(viewer.Pid(), c.signal_number), 0);
    EXPECT_EQ(viewer.WaitForExit(), 128 + c.signal_number);
    EXPECT_TRUE(ProcessEnded(child)) << "the command " << child << " is still there";
    if (std::string(c.name) == "a command that takes its time") {
      EXPECT_TRUE(std::filesystem::exists(viewer.folder().File("finished")));
    }
    EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
    EXPECT_EQ(viewer.session().Display("#{cursor_flag} #{mouse_any_flag} #{alternate_on}"),
              "1 0 0");
    kill(child, SIGKILL);
  }
}

}  // namespace
}  // namespace foliant::testing
