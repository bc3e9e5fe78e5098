// The viewer on a real terminal shows what it shows on the headless machine,
// cell by cell, in the terminal's colours.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "cli/commands.h"
#include "support/test_support.h"
#include "support/viewer_in_tmux.h"

namespace foliant::testing {
namespace {

using terminal::ColourDepth;

// Lines longer than the screen, so that Left and Right show something.
std::string LongLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Line " + std::to_string(i) + ": ";
    for (int j = 0; j < 5; ++j) {
      text += "the quick brown fox jumps (" + std::to_string(j) + ") ";
    }
    text += "\n";
  }
  return text;
}

TmuxViewerConfig Document(int rows, const std::string& term) {
  TmuxViewerConfig config;
  config.rows = rows;
  config.term = term;
  config.text = LongLines(120);
  config.pack.title = "Terminal Test";
  return config;
}

class TerminalView : public TmuxTest {};

// Esc ends the program; what the headless machine shows after the same keys
// is what the terminal keeps above the shell's prompt.
HeadlessRun EndWithEsc(ViewerInTmux& viewer, const TmuxViewerConfig& document) {
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  RunConfig run_config;
  run_config.pack = document.pack;
  return HeadlessRun(document.text, viewer.keys(), run_config);
}

// The keys of the main loop, one after another, each screen compared.
void PressThroughTheMainKeys(ViewerInTmux& viewer,
                             terminal::ColourDepth depth,
                             int first_row,
                             int rows) {
  const std::pair<const char*, const char*> keys[] = {
      {"PgDn", "PgDn"},   {"Down", "Down"},   {"S", "S"},       {"Down", "Down"},
      {"Right", "Right"}, {"Right", "Right"}, {"Left", "Left"}, {"End", "End"},
      {"Home", "Home"},   {"PgDn", "PgDn"},   {"Up", "Up"},     {"PgUp", "PgUp"},
  };
  for (const auto& [tmux_key, script_key] : keys) {
    viewer.Press(tmux_key, script_key);
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(depth, first_row, rows));
  }
}

TEST_F(TerminalView, TwentyFiveRows) {
  ViewerInTmux viewer(Document(25, "tmux-256color"));
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  EXPECT_EQ(viewer.session().Display("#{alternate_on}"), "0")
      << "the normal screen, not the alternate";
  // The cursor is where the machine has it: after the status bar, its last cell.
  EXPECT_EQ(viewer.session().Display("#{cursor_y},#{cursor_x}"), "24,79");
  PressThroughTheMainKeys(viewer, terminal::ColourDepth::k256, 0, 25);

  // The window and the title bar stay; row 24 is blanked in 17h, and the
  // prompt that follows it is in the terminal's own colours.
  const HeadlessRun final_screen = EndWithEsc(viewer, Document(25, ""));
  ASSERT_TRUE(final_screen.outcome().ended);
  const TerminalScreen screen = viewer.session().Screen();
  EXPECT_EQ(
      CompareWithGrid(screen, final_screen.machine().Cells(), terminal::ColourDepth::k256, 0, 24),
      "");
  EXPECT_EQ(screen.RowText(24).substr(0, 7), ViewerInTmux::kPrompt);
  EXPECT_EQ(screen.At(24, 0).foreground, -1);
  EXPECT_EQ(screen.At(24, 0).background, -1);
  EXPECT_EQ(testing::Shown(screen.At(24, 40)),
            testing::Shown(ExpectedCell({0x20, 0x17}, terminal::ColourDepth::k256)));
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
  EXPECT_EQ(viewer.session().Display("#{cursor_flag} #{mouse_any_flag} #{alternate_on}"), "1 0 0");
}

// A terminal that claims to be xterm, inside tmux, with one row short: rows
// 1-24 show, and the title goes to the window title until the exit.
TEST_F(TerminalView, TwentyFourRows) {
  ViewerInTmux viewer(Document(24, "xterm-256color"));
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 1, 24));
  EXPECT_TRUE(TmuxSession::WaitFor(
      [&] { return viewer.session().Display("#{pane_title}") == "Terminal Test"; }));
  PressThroughTheMainKeys(viewer, terminal::ColourDepth::k256, 1, 24);

  const HeadlessRun final_screen = EndWithEsc(viewer, Document(24, ""));
  const TerminalScreen screen = viewer.session().Screen();
  EXPECT_EQ(
      CompareWithGrid(screen, final_screen.machine().Cells(), terminal::ColourDepth::k256, 1, 23),
      "");
  EXPECT_EQ(screen.RowText(23).substr(0, 7), ViewerInTmux::kPrompt);
  // The row was erased in 17h; tmux leaves an erased tail out of a capture.
  if (screen.Reported(23, 40)) {
    EXPECT_EQ(testing::Shown(screen.At(23, 40)),
              testing::Shown(ExpectedCell({0x20, 0x17}, terminal::ColourDepth::k256)));
  }
  EXPECT_EQ(viewer.session().Display("#{pane_title}"), ViewerInTmux::kShellTitle);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
}

// Without a UTF-8 locale (LC_ALL=C) not one byte of 80h or more reaches the
// terminal, which may take such bytes for C1 controls: lines and boxes come
// from the terminal's line-drawing set, other characters in a close ASCII
// form, the status bar's arrows too.
TEST_F(TerminalView, WithoutAUtf8LocaleOnlyAsciiReachesTheTerminal) {
  for (const char* term : {"xterm-256color", "tmux-256color"}) {
    SCOPED_TRACE(term);
    TmuxViewerConfig config;
    config.term = term;
    config.environment = "LC_ALL=C";
    config.pack.title = "Caf\x82 \x10 Title";
    config.text = "Box \xC9\xCD\xCD\xCD\xBB caf\x82 up \x18 heart \x03 block \xDB\n";
    for (int code = 0x80; code <= 0xFF; ++code) {
      config.text.push_back(static_cast<char>(code));
    }
    config.text += "\nLine 2\n";
    ViewerInTmux viewer(config);
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.ShowsText("Line 2"));
    // A resize paints everything again, with the output recorded.
    const std::string recorded = viewer.folder().File("output");
    viewer.session().PipeOutput(recorded);
    viewer.session().Resize(81, 25);
    std::string bytes;
    ASSERT_TRUE(TmuxSession::WaitFor([&] {
      bytes = ReadFileText(recorded);
      return bytes.find("Line 2") != std::string::npos &&
             bytes.find("Row=0001") != std::string::npos;
    }));
    EXPECT_EQ(std::count_if(bytes.begin(), bytes.end(),
                            [](char byte) { return static_cast<unsigned char>(byte) >= 0x80; }),
              0);
    EXPECT_TRUE(viewer.ShowsText("Box \u250C\u2500\u2500\u2500\u2510 cafe up ^ heart * block #"));
    EXPECT_TRUE(viewer.ShowsText("Keys=^,v,>,<,PgUp"));
    EXPECT_TRUE(viewer.ShowsText("Cafe > Title"));
    viewer.session().SendKeys({"Escape"});
    EXPECT_EQ(viewer.WaitForExit(), 0);
  }
}

TEST_F(TerminalView, EightColours) {
  ViewerInTmux viewer(Document(25, "screen"));
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::kAnsi8, 0, 25));
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::kAnsi8, 0, 25));
}

// Without colours the machine reports video mode 7 and its monochrome
// screen; the direct path writes to the monochrome segment and still shows.
TEST_F(TerminalView, MonochromeAndTheDirectPath) {
  ViewerInTmux viewer(Document(25, "vt100"));
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::kMonochrome, 0, 25, 7));
  viewer.Press("S", "S");
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::kMonochrome, 0, 25, 7));
  viewer.Press("Down", "Down");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::kMonochrome, 0, 25, 7));
}

// On a larger terminal the screen stands in its middle (the lower or right
// one of two), the rest of the terminal blank in its own colours, the window
// still the scroll region; after the exit the prompt follows the screen.
// FOLIANT_CORNER=1 keeps it in the top left corner.
TEST_F(TerminalView, ALargerTerminalShowsTheScreenInItsMiddle) {
  const struct {
    const char* environment;
    int columns;
    int rows;
    int top;
    int left;
  } layouts[] = {{"", 101, 30, 2, 10}, {"", 80, 26, 0, 0}, {"FOLIANT_CORNER=1", 101, 30, 0, 0}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(std::string(layout.environment) + " " + std::to_string(layout.columns) + " x " +
                 std::to_string(layout.rows));
    TmuxViewerConfig config = Document(25, "xterm-256color");
    config.columns = layout.columns;
    config.rows = layout.rows;
    config.environment = layout.environment;
    ViewerInTmux viewer(config);
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(
        viewer.ShowsHeadlessScreenAt(terminal::ColourDepth::k256, 0, 25, layout.top, layout.left));
    for (const char* key : {"PgDn", "Down", "Up", "Right", "End"}) {
      viewer.Press(key, key);
      ASSERT_TRUE(
          viewer.ShowsHeadlessScreenAt(terminal::ColourDepth::k256, 0, 25, layout.top, layout.left))
          << key;
    }
    EXPECT_EQ(viewer.session().Display("#{scroll_region_upper},#{scroll_region_lower}"),
              std::to_string(layout.top + 1) + "," + std::to_string(layout.top + 23));
    viewer.Press("Escape", "Esc");
    ASSERT_EQ(viewer.WaitForExit(), 0);
    EXPECT_EQ(viewer.session().Screen().RowText(layout.top + 25).substr(0, 7),
              ViewerInTmux::kPrompt);
  }
}

// One-line scrolls have the terminal move the window's rows: after each the
// pane shows what the headless machine shows; between paints the scroll
// region is the window's rows, and after the exit the whole pane again.
TEST_F(TerminalView, LineScrollsMoveTheRowsOnTheTerminal) {
  struct Terminal {
    int rows;
    const char* term;
    terminal::ColourDepth depth;
    uint8_t video_mode;
  };
  const Terminal terminals[] = {
      {25, "tmux-256color", terminal::ColourDepth::k256, 3},
      {24, "xterm-256color", terminal::ColourDepth::k256, 3},
      {25, "vt100", terminal::ColourDepth::kMonochrome, 7},
  };
  for (const Terminal& terminal : terminals) {
    SCOPED_TRACE(terminal.term);
    ViewerInTmux viewer(Document(terminal.rows, terminal.term));
    ASSERT_TRUE(viewer.Start());
    const int first_row = platform::kRows - terminal.rows;
    const std::string whole_pane = "0," + std::to_string(terminal.rows - 1);
    const std::string window =
        std::to_string(1 - first_row) + "," + std::to_string(platform::kRows - 2 - first_row);
    const auto region = [&viewer] {
      return viewer.session().Display("#{scroll_region_upper},#{scroll_region_lower}");
    };
    ASSERT_TRUE(
        viewer.ShowsHeadlessScreen(terminal.depth, first_row, terminal.rows, terminal.video_mode));
    for (const char* key : {"Down", "Down", "Up", "Down", "Down", "Down", "Up", "Up"}) {
      viewer.Press(key, key);
      ASSERT_TRUE(
          viewer.ShowsHeadlessScreen(terminal.depth, first_row, terminal.rows, terminal.video_mode))
          << key;
      EXPECT_EQ(region(), window) << key;
    }
    viewer.Press("Escape", "Esc");
    ASSERT_EQ(viewer.WaitForExit(), 0);
    EXPECT_EQ(region(), whole_pane);
  }
}

// Ctrl+S and Alt+S reach the viewer as keys and start the automatic
// scrolling, which moves the window by itself; another key stops it and the
// status bar catches up.
TEST_F(TerminalView, CtrlSAndAltSScroll) {
  for (const char* key : {"C-s", "M-s"}) {
    SCOPED_TRACE(key);
    ViewerInTmux viewer(Document(25, "tmux-256color"));
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.ShowsText("Row=0001"));
    viewer.session().SendKeys({key});
    ASSERT_TRUE(TmuxSession::WaitFor(
        [&] { return viewer.session().Screen().RowText(1).rfind("Line 2:", 0) == 0; }));
    viewer.session().SendKeys({"x"});
    ASSERT_TRUE(TmuxSession::WaitFor([&] {
      return viewer.session().Screen().RowText(24).find("Row=0001") == std::string::npos;
    }));
  }
}

// The mouse stays the terminal's, for selecting text, unless FOLIANT_MOUSE=1
// asks for the wheel.
TEST_F(TerminalView, NoMouseReportsByDefault) {
  for (const char* environment : {"", "FOLIANT_MOUSE=0", "FOLIANT_MOUSE=yes"}) {
    TmuxViewerConfig config = Document(25, "xterm-256color");
    config.environment = environment;
    ViewerInTmux viewer(config);
    ASSERT_TRUE(viewer.Start());
    ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
    EXPECT_EQ(viewer.session().Display("#{mouse_any_flag}#{mouse_sgr_flag}"), "00") << environment;
  }
}

// The wheel, as xterm reports it once asked to: Down and Up.
TEST_F(TerminalView, MouseWheel) {
  TmuxViewerConfig config = Document(25, "xterm-256color");
  config.environment = "FOLIANT_MOUSE=1";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  EXPECT_TRUE(TmuxSession::WaitFor(
      [&] { return viewer.session().Display("#{mouse_any_flag}#{mouse_sgr_flag}") == "11"; }));
  const std::vector<std::string> wheel_down = {"-H", "1b", "5b", "3c", "36", "35",
                                               "3b", "34", "3b", "37", "4d"};
  const std::vector<std::string> wheel_up = {"-H", "1b", "5b", "3c", "36", "34",
                                             "3b", "34", "3b", "37", "4d"};
  viewer.session().SendKeys(wheel_down);
  viewer.session().SendKeys(wheel_down);
  viewer.session().SendKeys(wheel_down);
  viewer.session().SendKeys(wheel_up);
  viewer.Note("Down Down Down Up");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
}

TEST_F(TerminalView, StandardInputNotATerminal) {
  TmuxViewerConfig config = Document(25, "tmux-256color");
  config.redirections = "< /dev/null";
  ViewerInTmux viewer(config);
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("PgDn", "PgDn");
  ASSERT_TRUE(viewer.ShowsHeadlessScreen(terminal::ColourDepth::k256, 0, 25));
  viewer.Press("Escape", "Esc");
  EXPECT_EQ(viewer.WaitForExit(), 0);
  EXPECT_EQ(viewer.SettingsAfter(), viewer.SettingsBefore());
}

// An idle viewer sleeps in a wait: it never runs between keys.
TEST_F(TerminalView, IdleViewerSleeps) {
  ViewerInTmux viewer(Document(25, "tmux-256color"));
  ASSERT_TRUE(viewer.Start());
  ASSERT_TRUE(viewer.ShowsText("Row=0001"));
  for (int sample = 0; sample < 10; ++sample) {
    EXPECT_EQ(viewer.ProcessState(), 'S') << "sample " << sample;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Plain foliant shows the built-in guide.
TEST_F(TerminalView, TheBuiltInGuide) {
  TmuxSession session(80, 25);
  ASSERT_TRUE(session.Start("env TERM=tmux-256color " + ShellQuote(FOLIANT_BINARY)));
  document::LoadResult guide = document::DocumentImage::FromFileBytes(cli::GuideImageFile());
  ASSERT_TRUE(guide.image) << guide.error;
  headless::KeyScript no_keys;
  headless::HeadlessHost host(no_keys, {});
  platform::Machine machine(host);
  viewer::RunViewer(machine, *guide.image);
  std::string differences;
  EXPECT_TRUE(TmuxSession::WaitFor([&] {
    differences =
        CompareWithGrid(session.Screen(), machine.Cells(), terminal::ColourDepth::k256, 0, 25);
    return differences.empty();
  })) << differences;
}

}  // namespace
}  // namespace foliant::testing
