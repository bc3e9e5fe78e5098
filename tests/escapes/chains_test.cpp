// Chains of escapes that move the view, run through `foliant shot`: a chain
// that moves the view or changes anything else at every step runs to its end
// however long it is, and only one that comes back to itself (the same drawing
// from the same state, with no key and no clock wait since) is stopped, with
// the keyboard handed to the reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/case_names.h"
#include "support/cli_fixture.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

using Replacements = std::vector<std::pair<int, std::string>>;

// `count` lines "line 0", "line 1", ..., some of them replaced.
std::vector<std::string> DocumentLines(int count, const Replacements& replaced) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    lines.push_back("line " + std::to_string(i));
  }
  for (const auto& [index, line] : replaced) {
    lines[static_cast<std::size_t>(index)] = line;
  }
  return lines;
}

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\n";
  }
  return text;
}

// A line that a horizontal offset of 30 skips up to its last bytes.
std::string PastColumn30(int index, const std::string& tail) {
  std::string line = "line " + std::to_string(index) + " ";
  line.resize(30, '.');
  return line + tail;
}

// The status bar's row and column fields for a view position.
std::string RowCol(int top_line, int horizontal_offset) {
  char fields[32];
  std::snprintf(fields, sizeof fields, "Row=%04d,Col=%03d", top_line + 1, horizontal_offset + 1);
  return fields;
}

class Chains : public CliTest {
 protected:
  // The rows of the final screen, without their trailing spaces.
  std::vector<std::string> Screen(const std::vector<std::string>& lines,
                                  const std::string& keys,
                                  const std::vector<std::string>& options = {}) {
    const Outcome outcome = Shot(lines, keys, "txt", options);
    std::vector<std::string> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = outcome.out.find('\n', start)) != std::string::npos;
         start = end + 1) {
      std::string row = outcome.out.substr(start, end - start);
      row.erase(row.find_last_not_of(' ') + 1);
      rows.push_back(row);
    }
    EXPECT_EQ(rows.size(), 25u) << outcome.out;
    rows.resize(25);
    return rows;
  }

  // Whether the viewer ended by itself (and then with code 0).
  bool Ended(const std::vector<std::string>& lines, const std::string& keys) {
    const std::string json = Shot(lines, keys, "json").out;
    if (json.find(R"("ended": true, "exit_code": 0})") != std::string::npos) {
      return true;
    }
    EXPECT_NE(json.find(R"("ended": false, "exit_code": null})"), std::string::npos) << json;
    return false;
  }

  // The window the text gives at a view position: each line from the offset
  // on (its label marks taking no column), or a blank row where the line ends
  // within the offset or past the end. The lines shown hold no other escape.
  static std::vector<std::string> Window(const std::vector<std::string>& lines,
                                         int top_line,
                                         int horizontal_offset) {
    std::vector<std::string> rows;
    for (int row = 0; row < 23; ++row) {
      const std::size_t line = static_cast<std::size_t>(top_line + row);
      const std::size_t offset = static_cast<std::size_t>(horizontal_offset);
      std::string shown;
      if (line < lines.size() && lines[line].size() > offset) {
        shown = lines[line].substr(offset);
        for (std::size_t mark; (mark = shown.find("~#")) != std::string::npos;) {
          shown.erase(mark, 3);
        }
      }
      rows.push_back(shown.substr(0, 80));
    }
    return rows;
  }

  static void ExpectView(const std::vector<std::string>& rows,
                         const std::vector<std::string>& lines,
                         int top_line,
                         int horizontal_offset) {
    const std::vector<std::string> window = Window(lines, top_line, horizontal_offset);
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(rows[static_cast<std::size_t>(row)], window[static_cast<std::size_t>(row - 1)])
          << "row " << row;
    }
    EXPECT_TRUE(rows[24].ends_with(RowCol(top_line, horizontal_offset))) << rows[24];
  }

 private:
  Outcome Shot(const std::vector<std::string>& lines,
               const std::string& keys,
               const std::string& format,
               const std::vector<std::string>& options = {}) {
    PackImage(Text(lines), "doc.img");
    std::vector<std::string> arguments{"shot", "doc.img", "--keys", keys, "--format", format};
    arguments.insert(arguments.end(), options.begin(), options.end());
    Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome;
  }
};

struct EndingChain {
  const char* name;
  std::vector<std::string> lines;
  const char* keys;
  int top_line, horizontal_offset;  // where the chain ends
};

// Escapes every 20 lines, so that one of them is always in the window until
// the chain leaves them behind.
Replacements Every20(int first, int last, const std::string& escape) {
  Replacements lines;
  for (int line = first; line <= last; line += 20) {
    lines.emplace_back(line, "line " + std::to_string(line) + escape);
  }
  return lines;
}

// Line 0 jumps to label 1 in line 184, at offset 30; there U escapes at
// offset 30, every 23 lines, scroll the view back up to line 0, which at
// that offset shows nothing (its jump included).
Replacements BackAtAnotherOffset() {
  Replacements lines{{0, "~/1"}, {184, PastColumn30(184, "~#1~/U")}};
  for (int line = 23; line < 184; line += 23) {
    lines.emplace_back(line, PastColumn30(line, "~/U"));
  }
  return lines;
}

std::string TopBeyondColumn80() {
  std::string line = "line 0";
  line.resize(20, '.');
  line += "~#1";
  line.resize(90, '.');
  return line + "~/T";
}

const EndingChain kEndingChains[] = {
    // The two documents of the report that found the fault: each step moves
    // the view by one line. Rows 1-23 show line 0 to line 22, Row=0001.
    {"UpFromLine40", DocumentLines(40, {{23, "~/U up"}, {39, "~/U up"}}), "N str:40 Enter", 0, 0},
    // Rows 1-23 show line 41 to line 63, Row=0042.
    {"DownFromTheStartTo41", DocumentLines(64, {{22, "~/D down"}, {40, "~/D down"}}), "", 41, 0},
    // End, then 677 U steps back to the first page.
    {"UpFromTheEnd", DocumentLines(700, Every20(23, 699, "~/U")), "End", 0, 0},
    // 663 D steps from the start, until line 662 leaves the window.
    {"DownFromTheStart", DocumentLines(700, Every20(22, 662, "~/D")), "", 663, 0},
    // The chain comes back to the first page, at another offset this time.
    {"BackToTheTopAtAnotherOffset", DocumentLines(200, BackAtAnotherOffset()), "", 0, 30},
    // F1 goes to the label at offset 20 of line 0, which shows the T escape
    // at its end; the top then shows the same top line from offset 0, where
    // the T escape lies beyond the 80th column.
    {"TopFromAnotherOffset", DocumentLines(60, {{0, TopBeyondColumn80()}}), "F1", 0, 0},
};

class EndingChains : public Chains, public ::testing::WithParamInterface<EndingChain> {};

TEST_P(EndingChains, RunToTheirEnd) {
  const EndingChain& c = GetParam();
  ExpectView(Screen(c.lines, c.keys), c.lines, c.top_line, c.horizontal_offset);
  EXPECT_FALSE(Ended(c.lines, c.keys));
}

INSTANTIATE_TEST_SUITE_P(Documents, EndingChains, ::testing::ValuesIn(kEndingChains), CaseName());

struct EndlessChain {
  const char* name;
  std::vector<std::string> lines;
  const char* away;  // a key that leaves the chain for a page without escapes
  int away_top;
};

const EndlessChain kEndlessChains[] = {
    // The D escape of line 10 scrolls the view down until line 11 is on top;
    // there the U escape of line 30 scrolls it back up, which brings back the
    // D escape, whose scroll brings back the U escape: up, down, up, down.
    {"UpAndDownSwing", DocumentLines(60, {{10, "line 10~/D"}, {30, "line 30~/U"}}), "End", 37},
    // The same swing, setting both bars on the way: the first round changes
    // them, the later ones leave them as they are.
    {"SwingThatSetsTheBars",
     DocumentLines(60, {{10, "line 10~/H{swing}~/D"}, {30, "line 30~/F{status}~/U"}}), "End", 37},
    // Three labelled pages, each jumping to the next, the last to the first.
    {"RingOfLabels",
     DocumentLines(
         120,
         {{0, "line 0~/1"}, {30, "~#1line 30~/2"}, {60, "~#2line 60~/3"}, {90, "~#3line 90~/1"}}),
     "End", 97},
    // A run escape without braces runs nothing and goes to the top, where it
    // is drawn again with nothing changed.
    {"RunEscapeWithoutBraces", DocumentLines(60, {{3, "line 3~/X"}}), "PgDn", 23},
};

class EndlessChains : public Chains, public ::testing::WithParamInterface<EndlessChain> {};

// The shot ends because the viewer waits for a key, not by any limit of its own.
TEST_P(EndlessChains, HandTheKeyboardToTheReader) {
  const EndlessChain& c = GetParam();
  EXPECT_FALSE(Ended(c.lines, ""));
  EXPECT_TRUE(Ended(c.lines, "Esc"));
  EXPECT_TRUE(Ended(c.lines, "x y z Esc"));
}

TEST_P(EndlessChains, TheReadersKeyActs) {
  const EndlessChain& c = GetParam();
  ExpectView(Screen(c.lines, c.away), c.lines, c.away_top, 0);
}

INSTANTIATE_TEST_SUITE_P(Documents, EndlessChains, ::testing::ValuesIn(kEndlessChains), CaseName());

// A quit escape before a T escape: the page drawn again at the top is the
// same page from another state, and the program ends.
TEST_F(Chains, QuitOnTheWayToTheTopEndsTheProgram) {
  EXPECT_TRUE(Ended(DocumentLines(60, {{3, "line 3~/Q~/T"}}), ""));
}

// The bars that the swing set stay when the reader leaves it.
TEST_F(Chains, BarsSetByASwingStay) {
  const std::vector<std::string> rows = Screen(kEndlessChains[1].lines, "End");
  EXPECT_EQ(rows[0], "swing");
  EXPECT_TRUE(rows[24].starts_with("status ")) << rows[24];
}

// A run escape with braces on the first page: its command runs, its key goes
// to the top, and the same escape drawn again with nothing waited for since
// is held. The reader's keys then act as in the main loop (x, y and z do
// nothing), and the command has run once.
TEST_F(Chains, RunEscapeRedrawnWithNothingChangedIsHeld) {
  const std::vector<std::string> lines = DocumentLines(60, {{0, "line 0~/X{echo run >>ran}"}});
  const std::vector<std::string> rows = Screen(lines, "x y z PgDn", {"--allow-commands"});
  ExpectView(rows, lines, 23, 0);
  EXPECT_EQ(Read("ran"), "run\n");
}

}  // namespace
}  // namespace foliant::testing
