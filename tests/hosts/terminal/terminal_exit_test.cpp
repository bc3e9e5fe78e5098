// The terminal is given back on every way out, and the program copes with
// resizes and with output that is not a terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include "support/test_support.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using terminal::ColourDepth;

TmuxViewerConfig Document() {
  TmuxViewerConfig config;
  config.text = NumberedLines(100);
  config.pack.title = "Exit Test";
  return config;
}

class TerminalExit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxSession::Available()) {
      GTEST_SKIP() << "tmux is not installed";
    }
  }
};

// The terminal as a shell wants it back: its settings, a visible cursor,
// no mouse reports, the normal screen.
void ExpectTerminalGivenBack(ViewerInTmux& viewer) {
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
  EXPECT_EQ(viewer.session().Display("#{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} "
                                     "#{alternate_on} #{keypad_cursor_flag}"),
            "1 0 0 0 0");
}

TEST_F(TerminalExit, EverySignalGivesTheTerminalBack) {
  const std::pair<int, const char*> signals[] = {
      {SIGINT, "SIGINT"},   {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"},
      {SIGSEGV, "SIGSEGV"}, {SIGABRT, "SIGABRT"}, {SIGBUS, "SIGBUS"}, {SIGFPE, "SIGFPE"},
  };
  for (const auto& [signal_number, name] : signals) {
    SCOPED_TRACE(name);
    ViewerInTmux viewer(Document());
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
    ASSERT_GT(viewer.Pid(), 0);
    ASSERT_EQ(kill(viewer.Pid(), signal_number), 0);
    // Ended by the same signal, as the shell sees it.
    EXPECT_EQ(viewer.WaitForExit(), 128 + signal_number);
    ExpectTerminalGivenBack(viewer);
    // The screen stays as it was; the prompt follows below the window.
    const TerminalScreen screen = viewer.session().Screen();
    EXPECT_NE(screen.RowText(0).find("Exit Test"), std::string::npos);
    EXPECT_EQ(screen.RowText(1).substr(0, 6), "Line 0");
    EXPECT_EQ(screen.RowText(24).substr(0, 7), ViewerInTmux::kPrompt);
  }
}

TEST_F(TerminalExit, ResizeBelowTheMinimumAndBack) {
  ViewerInTmux viewer(Document());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));

  viewer.session().Resize(60, 20);
  ASSERT_TRUE(viewer.ShowsText("at least 80 x 24"));
  ASSERT_TRUE(viewer.ShowsText("60 x 20"));
  // Keys at the notice do nothing; Esc would quit.
  viewer.session().SendKeys({"PgDn"});
  viewer.session().Resize(79, 30);
  ASSERT_TRUE(viewer.ShowsText("79 x 30"));

  viewer.session().Resize(80, 25);
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("Down", "Down");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));

  // Any size at any time: one row short, then larger than needed.
  viewer.session().Resize(80, 24);
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 1, 24));
  viewer.session().Resize(100, 30);
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  ExpectTerminalGivenBack(viewer);
}

TEST_F(TerminalExit, EscAtTheSizeNoticeQuits) {
  TmuxViewerConfig config = Document();
  config.columns = 70;
  config.rows = 20;
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsText("at least 80 x 24"));
  viewer.session().SendKeys({"Escape"});
  EXPECT_EQ(viewer.WaitForExit(), 0);
  ExpectTerminalGivenBack(viewer);
}

TEST_F(TerminalExit, AFailedStartLeavesTheTerminalAlone) {
  TmuxViewerConfig config = Document();
  config.term = "no-such-terminal";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  EXPECT_EQ(viewer.WaitForExit(), 1);
  EXPECT_NE(ReadFileText(viewer.folder().File("stderr")).find("no-such-terminal"),
            std::string::npos);
  ExpectTerminalGivenBack(viewer);
}

// As pagers do: with standard output in a file the text goes there (in
// UTF-8 with LF line ends), and nothing asks for a terminal.
TEST(TerminalOutput, StandardOutputToAFile) {
  TemporaryFolder folder;
  const std::string text = "First line\nSecond ~ line\r\nThird\n";
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {});
  ASSERT_EQ(packed.error, "");
  WriteFileBytes(folder.File("doc.img"), packed.file);
  int status = -1;
  RunProgram({"sh", "-c",
              ShellQuote(FOLIANT_BINARY) + " view " + ShellQuote(folder.File("doc.img")) + " > " +
                  ShellQuote(folder.File("out.txt")) + " < /dev/null"},
             &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ReadFileText(folder.File("out.txt")), "First line\nSecond ~ line\nThird\n");
}

}  // namespace
}  // namespace foliant::testing
