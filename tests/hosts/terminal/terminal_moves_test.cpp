// The cursor moves and rendition changes the painter builds from a
// terminal's description: the shortest of the ways it has.
#include <gtest/gtest.h>

#include <optional>

#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_moves.h"
#include "hosts/terminal/terminal_renditions.h"

namespace foliant::terminal {
namespace {

TerminalControls ControlsOf(const char* term) {
  std::string error;
  std::optional<TerminalDescription> description = DescribeTerminal(term, error);
  EXPECT_TRUE(description) << term << ": " << error;
  return description ? description->controls : TerminalControls{};
}

TEST(CursorMoves, TheShortestWayThere) {
  struct Case {
    const char* name;
    CursorState from;
    int row;
    int column;
    const char* expected;
  };
  const ScrollRegion window{1, 23};
  const Case cases[] = {
      {"UnknownIsAnAbsoluteMove", {}, 4, 9, "\033[5;10H"},
      {"HomeDropsBothNumbers", {}, 0, 0, "\033[H"},
      {"TheFirstColumnIsDropped", {}, 4, 0, "\033[5H"},
      {"ThereAlready", {4, 9}, 4, 9, ""},
      {"OneRight", {4, 9}, 4, 10, "\033[C"},
      {"ManyRight", {4, 9}, 4, 40, "\t\t\t\t"},
      {"ManyRightPastTheTabs", {4, 9}, 4, 45, "\033[36C"},
      // Tabs stop every 8 columns, and past the last stop at the last column.
      {"TabsToAStop", {4, 3}, 4, 16, "\t\t"},
      {"ATabToTheLastColumn", {24, 72}, 24, 79, "\t"},
      {"BackspacesLeft", {4, 9}, 4, 7, "\b\b"},
      {"CarriageReturn", {4, 9}, 4, 0, "\r"},
      {"LineFeedDown", {4, 9}, 5, 9, "\n"},
      {"NextLineStart", {4, 9}, 5, 0, "\n\r"},
      {"ReverseIndexUp", {24, 79}, 23, 79, "\033M"},
      // A relative move never crosses the region's margins: a row address.
      {"NotAcrossTheBottomMargin", {23, 5}, 24, 5, "\033[25d"},
      {"NotAcrossTheTopMargin", {1, 5}, 0, 5, "\033[1d"},
      // From the wait at the last column: a carriage return first.
      {"FromTheDeferredWrap", {5, 79, true}, 6, 0, "\r\n"},
      {"FromTheDeferredWrapOnItsRow", {5, 79, true}, 5, 70, "\r\033[70C"},
  };
  const CursorMoves moves(ControlsOf("xterm-256color"));
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    std::string out;
    moves.Append(test.from, test.row, test.column, window, out);
    EXPECT_EQ(out, test.expected);
    EXPECT_EQ(moves.Cost(test.from, test.row, test.column, window), out.size());
  }
  // With the region not known, no relative move up or down.
  std::string out;
  moves.Append(CursorState{4, 9}, 5, 9, ScrollRegion{}, out);
  EXPECT_EQ(out, "\033[6d");
}

TEST(RenditionChanges, OneSequenceTheShortestWay) {
  TerminalStyle window;  // 1Fh with 256 colours
  window.foreground = 231;
  window.background = 19;
  TerminalStyle bar;  // 70h
  bar.foreground = 16;
  bar.background = 248;
  TerminalStyle reversed = window;
  reversed.reverse = true;
  TerminalStyle bright;  // 1Fh with 8 colours
  bright.foreground = 7;
  bright.background = 4;
  bright.bold = true;
  TerminalStyle white = bright;  // 17h
  white.bold = false;
  TerminalStyle bold;
  bold.bold = true;
  TerminalStyle reverse;
  reverse.reverse = true;
  struct Case {
    const char* name;
    const char* term;
    std::optional<TerminalStyle> from;  // none: not known
    TerminalStyle to;
    const char* expected;
  };
  const Case cases[] = {
      {"FromUnknownTheFullReset", "xterm-256color", std::nullopt, window,
       "\033(B\033[m\033[38;5;231;48;5;19m"},
      {"BothColours", "xterm-256color", bar, window, "\033[38;5;231;48;5;19m"},
      {"AReverseOn", "xterm-256color", window, reversed, "\033[7m"},
      {"AndOffAlone", "xterm-256color", reversed, window, "\033[27m"},
      {"BackToTheDefault", "xterm-256color", window, TerminalStyle{}, "\033[m"},
      {"Unchanged", "xterm-256color", window, window, ""},
      {"BoldOffAlone", "screen", bright, white, "\033[22m"},
      // Without codes that end one rendition, a reset comes first.
      {"ResetWhereNothingEndsAlone", "vt100", bold, reverse, "\033[0;7m"},
      {"FromUnknownOnAVt100", "vt100", std::nullopt, bold, "\033[m\017\033[1m"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    RenditionChanges renditions(ControlsOf(test.term));
    std::string out;
    if (test.from) {
      renditions.Append(*test.from, test.to, out);
    } else {
      renditions.AppendFromUnknown(test.to, out);
    }
    EXPECT_EQ(out, test.expected);
  }
}

TEST(RenditionChanges, SelectGraphicRenditionParameters) {
  std::string parameters;
  EXPECT_TRUE(SgrParameters("\033(B\033[m", parameters));
  EXPECT_EQ(parameters, "");
  EXPECT_TRUE(SgrParameters("\033[m\017", parameters));
  EXPECT_TRUE(SgrParameters("\033[38;5;231m", parameters));
  EXPECT_EQ(parameters, "38;5;231");
  EXPECT_FALSE(SgrParameters("\033[1m\033[7m", parameters));
  EXPECT_FALSE(SgrParameters("\033]2;title\007", parameters));
  EXPECT_FALSE(SgrParameters("", parameters));
}

}  // namespace
}  // namespace foliant::terminal
