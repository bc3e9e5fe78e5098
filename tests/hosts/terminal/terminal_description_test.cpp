// What a terminal's description gives the painter: its colours, its scroll
// controls, its window title, and the refusals.
#include "hosts/terminal/terminal_description.h"

#include <gtest/gtest.h>

#include <string>

#include "support/described_terminal.h"

namespace foliant::terminal {
namespace {

using testing::Describe;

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

TEST(TerminalDescription, UnknownTypesAreRefused) {
  std::string error;
  EXPECT_FALSE(DescribeTerminal("no-such-terminal-type", error));
  EXPECT_NE(error.find("no-such-terminal-type"), std::string::npos);
  EXPECT_FALSE(DescribeTerminal("", error));
  EXPECT_FALSE(DescribeTerminal("dumb", error));
  EXPECT_NE(error.find("cannot move its cursor"), std::string::npos);
}

TEST(TerminalDescription, WindowTitles) {
  EXPECT_EQ(Describe("xterm-256color").title_start, "\x1b]2;");
  EXPECT_EQ(Describe("tmux-256color").title_start, "\x1b]0;");
  EXPECT_EQ(Describe("rxvt-unicode").title_start, "\x1b]2;");
  EXPECT_EQ(Describe("linux").title_start, "");
  EXPECT_TRUE(Describe("screen").xterm_like);
  EXPECT_FALSE(Describe("linux").xterm_like);
}

}  // namespace
}  // namespace foliant::terminal
