// Documents that send the view round by themselves without end, and
// departures from the drawing made many times over.
#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"
#include "support/viewer_harness.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

struct RunawayCase {
  const char* name;
  std::string text;
  const char* prefix;    // keys that bring the view to the runaway page
  const char* away;      // a key that pages away from it
  int min_top, max_top;  // where the view may stand after that key
};

const RunawayCase kRunawayCases[] = {
    {"TopOnTheFirstPage", LinesWith(60, {{3, "Line 3~/T"}}), "", "PgDn", 23, 23},
    {"ZeroOnTheFirstPage", LinesWith(60, {{3, "Line 3~/Z"}}), "", "PgDn", 23, 23},
    {"UpAtTheTop", LinesWith(60, {{0, "Line 0~/U"}}), "", "PgDn", 23, 23},
    {"DownAtTheEnd", LinesWith(60, {{59, "Line 59~/D"}}), "End", "PgUp", 14, 14},
    {"DownInAShortDocument", LinesWith(5, {{2, "Line 2~/D"}}), "", "Esc", 0, 0},
    {"MissingLabel", LinesWith(60, {{0, "Line 0~/7"}}), "", "PgDn", 23, 23},
    // The label's page shows the escape again (once label jumps are there;
    // until then this is a missing label too).
    {"LabelPageShowsTheEscape", LinesWith(60, {{2, "~#7Label seven"}, {5, "Line 5~/7"}}), "",
     "PgDn", 23, 25},
    // The braced text is found only in the escape's own line (once the
    // search is there; until then the view moves one line down and stays).
    {"FindFindsItsOwnLine", LinesWith(60, {{0, "Line 0~/{only here}"}}), "", "PgDn", 23, 24},
    // A D escape scrolls in a U escape, which scrolls the D escape back in.
    // PgDn from there shows the U escape again, which takes the view back
    // into the swing; End shows a page without either.
    {"DownAndUpScrollEachOtherIn", LinesWith(60, {{0, "Line 0~/D"}, {23, "Line 23~/U"}}), "", "End",
     37, 37},
    // Restricted keys: Esc still ends the program; PgDn is dropped.
    {"TopWithRestrictedKeys", LinesWith(60, {{3, "Line 3~/P~/T"}}), "", "PgDn", 0, 0},
    {"ScrollBackAndTopOnTheFirstPage", LinesWith(60, {{3, "Line 3~/B~/T"}}), "", "PgDn", 23, 23},
};

class Runaway : public ::testing::TestWithParam<RunawayCase> {};

std::string Keys(const char* prefix, const char* rest) {
  return std::string(prefix) + " " + rest;
}

// With no keys the run ends because the viewer waits for one, not by spinning.
TEST_P(Runaway, IdleDocumentWaitsForAKey) {
  const RunawayCase& c = GetParam();
  ViewerHarness run(c.text, c.prefix);
  EXPECT_FALSE(run.ended());
}

TEST_P(Runaway, EscEndsTheProgram) {
  const RunawayCase& c = GetParam();
  for (const char* keys : {"Esc", "wait:1 Esc", "wait:500 Esc", "x y z Esc"}) {
    ViewerHarness run(c.text, Keys(c.prefix, keys));
    EXPECT_TRUE(run.ended()) << keys;
    EXPECT_EQ(run.machine().ExitCode(), 0);
  }
}

// The key that stops a runaway document acts as in the main loop.
TEST_P(Runaway, TheReadersKeyActs) {
  const RunawayCase& c = GetParam();
  ViewerHarness run(c.text, Keys(c.prefix, c.away));
  const int top = run.viewer().view().top_line;
  EXPECT_GE(top, c.min_top);
  EXPECT_LE(top, c.max_top);
}

INSTANTIATE_TEST_SUITE_P(Documents, Runaway, ::testing::ValuesIn(kRunawayCases), CaseName());

// The status bar shows where the view stands while the viewer waits for the
// reader; the document's page is on the screen.
TEST(RunawayHold, ShowsThePageAndTheStatusBar) {
  ViewerHarness run(LinesWith(60, {{3, "Line 3~/T"}}), "");
  EXPECT_EQ(run.Row(1), Padded("Line 0"));
  EXPECT_EQ(run.Row(4), Padded("Line 3"));
  EXPECT_EQ(run.Row(5), Padded(""));  // the T escape left the drawing there
  EXPECT_EQ(run.RowCol(), "0001/001");
}

// A command on the first page would run again after every key that ends
// its wait, and Esc there only goes on. The page drawn again right after the
// command does not run it again: the reader's next key acts instead. The
// keys are chosen to work whether or not the command itself waits for one.
TEST(RunawayHold, RunEscapeOnTheFirstPage) {
  const std::string text = LinesWith(60, {{0, "Line 0~/X{true}"}});
  ViewerHarness idle(text, "");
  EXPECT_FALSE(idle.ended());

  ViewerHarness escaped(text, "Esc Esc");
  EXPECT_TRUE(escaped.ended());

  ViewerHarness paged(text, "wait:1 x wait:1 PgDn");
  EXPECT_EQ(paged.viewer().view().top_line, 23);
  EXPECT_FALSE(paged.ended());
}

// The hold applies only to the same run escape coming back. After a command,
// the label jump its line asked for reaches a page whose run escape has no
// brace: that one runs nothing and goes to the top, as any brace-less one
// does; a different escape with a brace runs its own command.
TEST(RunawayHold, OnlyTheSameRunEscapeIsHeld) {
  const std::string braceless =
      LinesWith(70, {{30, "cmd ~/1~/X{echo hi}"}, {60, "~#1label page ~/X"}});
  for (const output::CommandPolicy policy :
       {output::CommandPolicy::kRun, output::CommandPolicy::kRefuse}) {
    RunConfig config;
    config.viewer.commands = policy;
    ViewerHarness run(braceless, "PgDn Enter", config);
    EXPECT_EQ(run.RowCol(), "0001/001");
    EXPECT_EQ(run.Row(1), Padded("Line 0"));
    EXPECT_FALSE(run.ended());
  }

  RunConfig config;
  config.viewer.commands = output::CommandPolicy::kRun;
  const std::string braced =
      LinesWith(70, {{30, "cmd ~/1~/X{echo one}"}, {60, "~#1label page ~/X{echo two}"}});
  ViewerHarness second(braced, "PgDn Enter", config);
  EXPECT_EQ(second.Row(0), Padded("two"));
  EXPECT_EQ(second.Row(2), Padded("Press any key to continue......."));
  ViewerHarness after(braced, "PgDn Enter Enter", config);
  EXPECT_EQ(after.RowCol(), "0001/001");
}

// A slide show is no runaway: it waits for the clock between its steps, and
// goes on until a key stops it.
TEST(RunawayHold, SlideShowIsLeftAlone) {
  ViewerHarness run(LinesWith(30, {{0, "~/SLine 0"}, {29, "Line 29~/T"}}), "wait:10000");
  EXPECT_FALSE(run.ended());
  // 10000 ticks: cycles of 7 steps of 8 ticks, the last step going to the top.
  // 10000 = 178 * 56 + 32: the check at tick 10000 follows the fourth step.
  EXPECT_EQ(run.Row(1), Padded("Line 4"));
}

struct DepartureCase {
  const char* name;
  std::string text;
  const char* one_cycle;  // keys for one departure
  std::string many;       // keys for 100,000 of them
  uint32_t ticks;         // the clock after the many
};

std::string RepeatedKey(const char* item, int times) {
  std::string keys;
  keys.reserve(static_cast<std::size_t>(times) * 10);
  for (int i = 0; i < times; ++i) {
    keys += item;
    keys += ' ';
  }
  return keys;
}

constexpr int kDepartures = 100000;

class ManyDepartures : public ::testing::TestWithParam<DepartureCase> {};

// Leaving the drawing a hundred thousand times in one run leaves the viewer
// exactly as one departure does: same screen, same cursor, same view, same
// requests. (A departure that kept anything of the abandoned drawing, a
// stack frame or a buffer, would have run out of room long before.)
TEST_P(ManyDepartures, LeaveNothingBehind) {
  const DepartureCase& c = GetParam();
  ViewerHarness once(c.text, c.one_cycle);
  ViewerHarness many(c.text, c.many);
  EXPECT_EQ(many.host().Ticks(), c.ticks);
  for (int row = 0; row < platform::kRows; ++row) {
    for (int column = 0; column < platform::kColumns; ++column) {
      ASSERT_EQ(many.machine().At(row, column), once.machine().At(row, column))
          << "row " << row << " column " << column;
    }
  }
  EXPECT_EQ(many.machine().Cursor(), once.machine().Cursor());
  const viewer::ViewState& a = many.viewer().view();
  const viewer::ViewState& b = once.viewer().view();
  EXPECT_EQ(a.top_line, b.top_line);
  EXPECT_EQ(a.horizontal_offset, b.horizontal_offset);
  EXPECT_EQ(a.drawing_row, b.drawing_row);
  const escapes::ViewerRequests& r = many.viewer().requests();
  const escapes::ViewerRequests& s = once.viewer().requests();
  EXPECT_EQ(r.auto_mode, s.auto_mode);
  EXPECT_EQ(r.quit_request, s.quit_request);
  EXPECT_EQ(r.hide_text, s.hide_text);
  EXPECT_EQ(r.pending_label, s.pending_label);
  EXPECT_EQ(r.restrict_keys, s.restrict_keys);
  EXPECT_EQ(many.viewer().tick_mask(), once.viewer().tick_mask());
  EXPECT_EQ(many.ended(), once.ended());
}

// Each key ends one wait escape, after which the line's other escape leaves
// the drawing; the clock moves one tick per key.
const DepartureCase kDepartureCases[] = {
    {"Top", LinesWith(30, {{2, "Line 2~/W~/T"}}), "wait:1 x", RepeatedKey("wait:1 x", kDepartures),
     kDepartures},
    {"UpAtTheTop", LinesWith(30, {{2, "Line 2~/W~/U"}}), "wait:1 x",
     RepeatedKey("wait:1 x", kDepartures), kDepartures},
    {"DownAtTheEnd", LinesWith(5, {{2, "Line 2~/W~/D"}}), "wait:1 x",
     RepeatedKey("wait:1 x", kDepartures), kDepartures},
    // The automatic scrolling is left from one of its steps: every 8 ticks
    // the step draws line 23, whose T escape goes back to the page that
    // starts the scrolling again.
    {"FromTheAutoScroller", LinesWith(30, {{0, "~/SLine 0"}, {23, "Line 23~/T"}}), "wait:8",
     "wait:" + std::to_string(8 * kDepartures), 8 * kDepartures},
};

INSTANTIATE_TEST_SUITE_P(Escapes, ManyDepartures, ::testing::ValuesIn(kDepartureCases), CaseName());

}  // namespace
}  // namespace foliant::testing
