// What a terminal's description gives the painter: its colours, its scroll
// controls, its window title, and the refusals.
#include "hosts/terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/damaged_terminfo.h"
#include "support/described_terminal.h"
#include "support/tmux_session.h"

namespace foliant::terminal {
namespace {

using testing::Describe;
using testing::TemporaryFolder;
using testing::WriteDamagedTerminfoEntry;

TEST(TerminalDescription, ColourDepthOfEachDescription) {
  EXPECT_EQ(Describe("xterm-256color").controls.depth, ColourDepth::k256);
  EXPECT_EQ(Describe("tmux-256color").controls.depth, ColourDepth::k256);
  EXPECT_EQ(Describe("rxvt-unicode").controls.depth, ColourDepth::kAnsi16);
  EXPECT_EQ(Describe("screen").controls.depth, ColourDepth::kAnsi8);
  EXPECT_EQ(Describe("linux").controls.depth, ColourDepth::kAnsi8);
  EXPECT_EQ(Describe("vt100").controls.depth, ColourDepth::kMonochrome);
}

TEST(TerminalDescription, ScrollingControls) {
  const TerminalDescription xterm = Describe("xterm-256color");
  ASSERT_TRUE(xterm.controls.scroll_region);
  EXPECT_EQ(xterm.controls.scroll_region(1, 23), "\x1b[2;24r");
  EXPECT_EQ(xterm.controls.scroll_line_forward, "\n");
  EXPECT_EQ(xterm.controls.scroll_line_reverse, "\x1bM");
  ASSERT_TRUE(xterm.controls.scroll_lines_forward);
  EXPECT_EQ(xterm.controls.scroll_lines_forward(3), "\x1b[3S");
  EXPECT_EQ(xterm.controls.scroll_lines_reverse(3), "\x1b[3T");
  EXPECT_FALSE(Describe("linux").controls.scroll_lines_forward);
  EXPECT_FALSE(Describe("vt52").controls.scroll_region);
}

TEST(TerminalDescription, PaddingIsRemoved) {
  EXPECT_EQ(WithoutPadding("\x1b[H\x1b[J$<50>"), "\x1b[H\x1b[J");
  EXPECT_EQ(WithoutPadding("a$<2*/>b$"), "ab$");
  EXPECT_EQ(WithoutPadding("$<unterminated"), "$<unterminated");
}

// A type nothing describes, or none at all, is the plain ANSI terminal,
// with a notice that says so; its line-drawing set (the PC's own bytes) is
// left unused. A type whose description cannot move the cursor is refused.
TEST(TerminalDescription, AnUnknownOrUnsetTypeIsThePlainAnsiTerminal) {
  for (const auto& [name, told] :
       {std::pair<std::string, std::string>{"no-such-terminal-type",
                                            "the terminal type 'no-such-terminal-type' is not in "
                                            "the terminfo database"},
        {"", "TERM is not set"}}) {
    std::string error;
    const std::optional<TerminalDescription> description = DescribeTerminal(name, error);
    ASSERT_TRUE(description) << name << ": " << error;
    EXPECT_EQ(description->notice, told + "; using the built-in ansi description");
    EXPECT_EQ(description->controls.depth, ColourDepth::kAnsi8) << name;
    EXPECT_EQ(description->controls.move_cursor(2, 4), "\x1b[3;5H") << name;
    EXPECT_EQ(description->controls.line_drawing.pairs, "") << name;
    EXPECT_FALSE(description->xterm_like) << name;
  }
  std::string error;
  EXPECT_EQ(Describe("ansi").notice, "");
  EXPECT_NE(Describe("ansi").controls.line_drawing.pairs, "");
  EXPECT_FALSE(DescribeTerminal("dumb", error));
  EXPECT_NE(error.find("cannot move its cursor"), std::string::npos);
}

// ncurses reads a damaged entry with a complaint of its own on standard
// error; the complaint is not printed, and the notice says what was used
// instead: the built-in description of the type, or the plain ANSI one.
TEST(TerminalDescription, ADamagedEntryIsToldInOneNoticeAlone) {
  const TemporaryFolder database;
  ASSERT_TRUE(WriteDamagedTerminfoEntry(database.path(), "xterm-256color", "xterm-256color"));
  ASSERT_TRUE(WriteDamagedTerminfoEntry(database.path(), "xterm-256color", "foliant-damaged"));
  ASSERT_EQ(setenv("TERMINFO", database.path().c_str(), 1), 0);
  ::testing::internal::CaptureStderr();
  std::string error;
  const std::optional<TerminalDescription> built_in = DescribeTerminal("xterm-256color", error);
  const std::optional<TerminalDescription> plain = DescribeTerminal("foliant-damaged", error);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  unsetenv("TERMINFO");
  EXPECT_EQ(printed, "");
  ASSERT_TRUE(built_in) << error;
  EXPECT_EQ(built_in->notice,
            "the terminfo entry for 'xterm-256color' is damaged; using the built-in description "
            "of it");
  EXPECT_EQ(built_in->controls.depth, ColourDepth::k256);
  ASSERT_TRUE(plain) << error;
  EXPECT_EQ(plain->notice,
            "the terminfo entry for 'foliant-damaged' is damaged; using the built-in ansi "
            "description");
  EXPECT_EQ(Describe("xterm-256color").notice, "");
}

TEST(TerminalDescription, WindowTitles) {
  EXPECT_EQ(Describe("xterm-256color").title_start, "\x1b]2;");
  EXPECT_EQ(Describe("tmux-256color").title_start, "\x1b]0;");
  EXPECT_EQ(Describe("rxvt-unicode").title_start, "\x1b]2;");
  EXPECT_EQ(Describe("linux").title_start, "");
  EXPECT_TRUE(Describe("screen").xterm_like);
  EXPECT_FALSE(Describe("linux").xterm_like);
}

// tmux is known by its own types, or by screen's with TMUX set and GNU
// screen's STY not: inside GNU screen (or screen inside tmux), erases and
// repeats are as screen's entry says.
TEST(TerminalDescription, TmuxIsKnownByItsTypesAndItsEnvironment) {
  const std::string tmux = "TMUX=/tmp/tmux-0/default,4242,0";
  const std::string sty = "STY=4243.pts-1.host";
  const struct {
    const char* term;
    std::vector<std::string> environment;
    bool tmux;
  } cases[] = {
      {"tmux-256color", {}, true},
      {"tmux", {sty}, true},
      {"screen", {tmux}, true},
      {"screen-256color", {"A=1", tmux}, true},
      {"screen", {}, false},
      {"screen", {tmux, sty}, false},
      {"screen", {"TMUX="}, false},
      {"xterm-256color", {tmux}, false},
      {"screen", {"XTMUX=/tmp/x,1,0"}, false},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(IsTmux(test.term, test.environment), test.tmux) << test.term;
  }
}

}  // namespace
}  // namespace foliant::terminal
