// What tmux and GNU screen do, whatever their terminfo entries say (neither
// tmux-256color's nor screen's has bce or rep), and the viewer on each:
// tmux erases in the current background, but leaves an erased tail out of
// what it tells of its screen, and repeats a character (REP), which the
// terminal host therefore uses for coloured blanks there; GNU screen erases in
// its own background and repeats nothing, so that the blanks are written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/tmux_session.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

constexpr int kColumns = 20;

// Each row: a control in background 19 (a blue), then an E in the terminal's
// own colours in the last column, so that the whole row is told.
const char* const kControls =
    "B='\\033[48;5;19m'; N='\\033[0m'\n"
    "printf '\\033[H\\033[2J'\n"
    "printf \"\\033[1;1H${B}AB\\033[K${N}\\033[1;20HE\"\n"             // erase the line's end
    "printf \"\\033[3;4r${B}\\033[4;1H\\n${N}\\033[r\\033[4;20HE\"\n"  // line feed, region bottom
    "printf \"\\033[6;7r${B}\\033[6;1H\\033M${N}\\033[r\\033[6;20HE\"\n"  // reverse index, region
                                                                          // top
    "printf \"\\033[8;1H${B}A\\033[5b${N}\\033[8;20HE\"\n"                // repeat A five times
    "exec sleep 600\n";

// GNU screen's files, in a folder of the test's own that screen accepts
// (mode 700), and a configuration with no start-up message; screen ends when
// its terminal goes, instead of waiting detached.
class ScreenFiles {
 public:
  ScreenFiles() {
    chmod(folder_.path().c_str(), 0700);
    const std::string configuration = "startup_message off\nautodetach off\n";
    WriteFileBytes(folder_.File("screenrc"),
                   std::vector<uint8_t>(configuration.begin(), configuration.end()));
  }
  std::string Launcher() const {
    return "env SCREENDIR=" + folder_.path() + " screen -c " + folder_.File("screenrc");
  }
  static bool Available() { return RunProgram({"/bin/sh", "-c", "command -v screen"}) != ""; }

 private:
  TemporaryFolder folder_;
};

struct ControlsShown {
  int erased_background;  // of the line's erased end
  int fed_background;     // of the row a line feed brought in
  int reversed_background;
  std::string repeated;  // row 8's text
};

ControlsShown RunControls(const TemporaryFolder& folder,
                          TmuxSession& session,
                          const std::string& launcher) {
  WriteFileBytes(
      folder.File("controls.sh"),
      std::vector<uint8_t>(kControls, kControls + std::char_traits<char>::length(kControls)));
  EXPECT_TRUE(session.Start(launcher + " sh " + folder.File("controls.sh")));
  EXPECT_TRUE(TmuxSession::WaitFor(
      [&] { return session.Screen().RowText(7).find('E') != std::string::npos; }));
  const TerminalScreen screen = session.Screen();
  return ControlsShown{screen.At(0, 5).background, screen.At(3, 5).background,
                       screen.At(5, 5).background, screen.RowText(7).substr(0, 7)};
}

class TmuxAndScreen : public TmuxTest {};

TEST_F(TmuxAndScreen, TmuxErasesInTheCurrentBackgroundAndRepeats) {
  const TemporaryFolder folder;
  TmuxSession session(kColumns, 9);
  const ControlsShown shown = RunControls(folder, session, "");
  EXPECT_EQ(shown.erased_background, 19);
  EXPECT_EQ(shown.fed_background, 19);
  EXPECT_EQ(shown.reversed_background, 19);
  EXPECT_EQ(shown.repeated, "AAAAAA ");
}

TEST_F(TmuxAndScreen, GnuScreenErasesInItsOwnBackgroundAndRepeatsNothing) {
  if (!ScreenFiles::Available()) {
    GTEST_SKIP() << "GNU screen is not installed";
  }
  const ScreenFiles files;
  const TemporaryFolder folder;
  TmuxSession session(kColumns, 9);
  const ControlsShown shown = RunControls(folder, session, files.Launcher());
  EXPECT_EQ(shown.erased_background, -1);
  EXPECT_EQ(shown.fed_background, -1);
  EXPECT_EQ(shown.reversed_background, -1);
  EXPECT_EQ(shown.repeated, "A      ");
}

TmuxViewerConfig Document(const std::string& term) {
  std::string text;
  for (int i = 0; i < 120; ++i) {
    text += "Line " + std::to_string(i) + (i % 3 == 0 ? " short\n" : " of the text that runs on\n");
    if (i % 7 == 3) {
      text += "\n";
    }
  }
  TmuxViewerConfig config;
  config.term = term;
  config.text = text;
  config.pack.title = "Tmux and Screen";
  return config;
}

// Lines and pages each way, with the cell the pane shows compared with the
// headless machine's at every step; what the viewer sent meanwhile.
std::string WalkAndCompare(ViewerInTmux& viewer, terminal::ColourDepth depth) {
  const std::string recorded = viewer.folder().File("recorded");
  EXPECT_TRUE(viewer.ShowsHeadlessScreen(depth, 0, 25));
  viewer.session().PipeOutput(recorded);
  for (const char* key : {"PgDn", "Down", "Down", "Up", "PgDn", "PgUp", "End", "Up", "Home"}) {
    viewer.Press(key, key);
    EXPECT_TRUE(viewer.ShowsHeadlessScreen(depth, 0, 25)) << key;
  }
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  return ReadFileText(recorded);
}

// Whether some bytes hold a repeat (CSI n b).
bool Repeats(const std::string& bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') {
      ++end;
    }
    if (end > at + 2 && end < bytes.size() && bytes[end] == 'b') {
      return true;
    }
  }
  return false;
}

// In tmux, for each type tmux runs programs as, the screen is exactly the
// headless machine's, the coloured blanks repeated.
TEST_F(TmuxAndScreen, TheViewerInTmuxShowsTheMachinesScreen) {
  const struct {
    const char* term;
    terminal::ColourDepth depth;
  } terms[] = {{"tmux-256color", terminal::ColourDepth::k256},
               {"screen", terminal::ColourDepth::kAnsi8},
               {"screen-256color", terminal::ColourDepth::k256}};
  for (const auto& [term, depth] : terms) {
    SCOPED_TRACE(term);
    ViewerInTmux viewer(Document(term));
    ASSERT_TRUE(viewer.Start());
    EXPECT_TRUE(Repeats(WalkAndCompare(viewer, depth)));
  }
}

// In GNU screen (inside tmux, whose TMUX it inherits, beside its own STY)
// the blanks are written, and the screen is exactly the headless machine's
// too.
TEST_F(TmuxAndScreen, TheViewerInGnuScreenShowsTheMachinesScreen) {
  if (!ScreenFiles::Available()) {
    GTEST_SKIP() << "GNU screen is not installed";
  }
  const ScreenFiles files;
  TmuxViewerConfig config = Document("screen");
  config.launcher = files.Launcher();
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  WalkAndCompare(viewer, terminal::ColourDepth::kAnsi8);
}

}  // namespace
}  // namespace foliant::testing
