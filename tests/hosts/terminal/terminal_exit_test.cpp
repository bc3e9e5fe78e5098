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

class TerminalExit : public TmuxTest {};

// The terminal as a shell wants it back: its settings, a visible cursor,
// no mouse reports, the normal screen.
void ExpectTerminalGivenBack(ViewerInTmux& viewer) {
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
  EXPECT_EQ(viewer.session().Display("#{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} "
                                     "#{alternate_on} #{keypad_cursor_flag}"),
            "1 0 0 0 0");
}

// Every signal whose default action ends the process (all but SIGKILL,
// which nothing can catch) gives the terminal back first, with mouse
// reporting on to be switched off, and then ends the program by itself.
TEST_F(TerminalExit, EverySignalGivesTheTerminalBack) {
  const std::pair<int, std::string> signals[] = {
      {SIGINT, "SIGINT"},     {SIGTERM, "SIGTERM"},   {SIGHUP, "SIGHUP"},
      {SIGQUIT, "SIGQUIT"},   {SIGSEGV, "SIGSEGV"},   {SIGABRT, "SIGABRT"},
      {SIGBUS, "SIGBUS"},     {SIGFPE, "SIGFPE"},     {SIGILL, "SIGILL"},
      {SIGSYS, "SIGSYS"},     {SIGTRAP, "SIGTRAP"},   {SIGUSR1, "SIGUSR1"},
      {SIGUSR2, "SIGUSR2"},   {SIGALRM, "SIGALRM"},   {SIGPIPE, "SIGPIPE"},
      {SIGPOLL, "SIGPOLL"},   {SIGPROF, "SIGPROF"},   {SIGVTALRM, "SIGVTALRM"},
      {SIGXCPU, "SIGXCPU"},   {SIGXFSZ, "SIGXFSZ"},   {SIGSTKFLT, "SIGSTKFLT"},
      {SIGPWR, "SIGPWR"},     {SIGRTMIN, "SIGRTMIN"}, {SIGRTMIN + 5, "SIGRTMIN+5"},
      {SIGRTMAX, "SIGRTMAX"},
  };
  for (const auto& [signal_number, name] : signals) {
    SCOPED_TRACE(name);
    TmuxViewerConfig config = Document();
    config.environment = "FOLIANT_MOUSE=1";
    ViewerInTmux viewer(config);
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
    ASSERT_EQ(viewer.session().Display("#{mouse_any_flag}"), "1");
    ASSERT_GT(viewer.Pid(), 0);
    ASSERT_EQ(kill(viewer.Pid(), signal_number), 0);
    // Ended by the same signal, as the shell sees it.
    EXPECT_EQ(viewer.WaitForExit(), 128 + signal_number);
    ExpectTerminalGivenBack(viewer);
    // The screen stays as it was; the prompt follows on the blanked status row.
    const TerminalScreen screen = viewer.session().Screen();
    EXPECT_NE(screen.RowText(0).find("Exit Test"), std::string::npos);
    EXPECT_EQ(screen.RowText(1).substr(0, 6), "Line 0");
    EXPECT_EQ(screen.RowText(24), ViewerInTmux::kPrompt + std::string(73, ' '));
  }
}

// A signal the program was started with ignored (as nohup starts it) stays
// ignored.
TEST_F(TerminalExit, ASignalIgnoredFromTheStartStaysIgnored) {
  TmuxViewerConfig config = Document();
  config.launcher = "sh -c 'trap \"\" HUP; exec \"$@\"' ignoring";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  ASSERT_EQ(kill(viewer.Pid(), SIGHUP), 0);
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  ExpectTerminalGivenBack(viewer);
}

// Ctrl+Z (the terminal's suspend character) and SIGTSTP from outside suspend
// the program as a job: the terminal is given back in full (settings, mouse
// reporting, scroll region, cursor, window title), and when the shell brings
// the job back the whole screen is painted again.
TEST_F(TerminalExit, SuspendGivesTheTerminalBackAndContinuesWhereItWas) {
  for (const bool from_outside : {false, true}) {
    SCOPED_TRACE(from_outside ? "SIGTSTP" : "Ctrl+Z");
    TmuxViewerConfig config = Document();
    config.rows = 24;
    config.term = "xterm-256color";
    config.environment = "FOLIANT_MOUSE=1";
    config.job_control = true;
    ViewerInTmux viewer(config);
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 1, 24));
    viewer.Press("PgDn", "PgDn");
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 1, 24));
    ASSERT_TRUE(TmuxSession::WaitFor(
        [&] { return viewer.session().Display("#{pane_title}") == "Exit Test"; }));
    ASSERT_EQ(viewer.session().Display("#{mouse_any_flag}"), "1");
    for (int round = 0; round < 2; ++round) {
      if (from_outside) {
        ASSERT_EQ(kill(viewer.Pid(), SIGTSTP), 0);
      } else {
        viewer.session().SendKeys({"C-z"});
      }
      ASSERT_TRUE(viewer.ShowsText(ViewerInTmux::kSuspended));
      EXPECT_EQ(viewer.ProcessState(), 'T');
      EXPECT_EQ(viewer.SettingsWhileSuspended(), viewer.SettingsBefore());
      EXPECT_EQ(viewer.session().Display("#{cursor_flag} #{mouse_any_flag} #{mouse_sgr_flag} "
                                         "#{alternate_on} #{keypad_cursor_flag} "
                                         "#{scroll_region_upper} #{scroll_region_lower}"),
                "1 0 0 0 0 0 23");
      EXPECT_EQ(viewer.session().Display("#{pane_title}"), ViewerInTmux::kShellTitle);
      viewer.session().SendKeys({"Enter"});  // the shell's fg
      ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 1, 24));
      EXPECT_TRUE(TmuxSession::WaitFor(
          [&] { return viewer.session().Display("#{pane_title}") == "Exit Test"; }));
      EXPECT_EQ(viewer.session().Display("#{mouse_any_flag}"), "1");
      viewer.Press("Down", "Down");
      ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 1, 24));
    }
    viewer.Press("Escape", "Esc");
    EXPECT_EQ(viewer.WaitForExit(), 0);
    ExpectTerminalGivenBack(viewer);
  }
}

// Where nothing could bring a stopped job back (the pane's shell has no job
// control), Ctrl+Z gives the terminal back and takes it again at once.
TEST_F(TerminalExit, CtrlZWithoutJobControlGoesOn) {
  ViewerInTmux viewer(Document());
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.session().SendKeys({"C-z"});
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  ExpectTerminalGivenBack(viewer);
}

TEST_F(TerminalExit, ResizeBelowTheMinimumAndBack) {
  // The screen kept in the corner of the larger pane at the end.
  TmuxViewerConfig config = Document();
  config.environment = "FOLIANT_CORNER=1";
  ViewerInTmux viewer(config);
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

// A terminal that cannot move its cursor cannot show the screen.
TEST_F(TerminalExit, AFailedStartLeavesTheTerminalAlone) {
  TmuxViewerConfig config = Document();
  config.term = "dumb";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  EXPECT_EQ(viewer.WaitForExit(), 1);
  EXPECT_NE(ReadFileText(viewer.folder().File("stderr")).find("'dumb' cannot move its cursor"),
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
