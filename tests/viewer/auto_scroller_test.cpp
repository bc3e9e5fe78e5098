// Automatic scrolling under the headless clock: where the steps fall, the
// keys that change the pace, pause, stop and act, and escapes met on the way.
#include <gtest/gtest.h>

#include <string>

#include "support/case_names.h"
#include "support/viewer_harness.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

const std::string kLong = NumberedLines(1000);

std::string RowCol(int top) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d/001", top + 1);
  return text;
}

// Ctrl+S with the pace keys typed ahead, then Enter after 600 ticks. Steps
// come at every multiple of the period; the key check after the step at or
// after tick 600 sees Enter, and the status bar then shows how many there were.
struct PeriodCase {
  const char* keys;
  uint16_t mask;
  int steps;
};

void PrintTo(const PeriodCase& c, std::ostream* out) {
  *out << "Ctrl+S " << c.keys;
}

class Period : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(Period, StepsFallOnMultiplesOfThePeriod) {
  const PeriodCase& c = GetParam();
  ViewerHarness run(kLong, std::string("Ctrl+S ") + c.keys + " wait:600 Enter");
  EXPECT_EQ(run.viewer().tick_mask(), c.mask);
  EXPECT_EQ(run.RowCol(), RowCol(c.steps));
  EXPECT_EQ(run.Row(1), Padded("Line " + std::to_string(c.steps)));
}

INSTANTIATE_TEST_SUITE_P(InsertAndDelete,
                         Period,
                         ::testing::Values(PeriodCase{"", 0xFFF8, 75},              // every 8 ticks
                                           PeriodCase{"Ins", 0xFFFC, 150},          // 4
                                           PeriodCase{"Ins Ins", 0xFFFE, 300},      // 2
                                           PeriodCase{"Ins Ins Ins", 0xFFFF, 600},  // every tick
                                           PeriodCase{"Ins Ins Ins Ins", 0xFFFF, 600},  // no faster
                                           PeriodCase{"Del", 0xFFF0, 38},               // 16
                                           PeriodCase{"Del Del", 0xFFE0, 19},           // 32
                                           PeriodCase{"Del Del Del", 0xFFC0, 10},       // 64
                                           PeriodCase{"Del Del Del Del", 0xFF80, 5},    // 128
                                           PeriodCase{"Del Del Del Del Del", 0xFF00, 3},  // 256
                                           PeriodCase{"Del Del Del Del Del Del", 0xFF00,
                                                      3},  // no slower
                                           PeriodCase{"Ins Del", 0xFFF8, 75},
                                           PeriodCase{"Ins Ins Ins Ins Del", 0xFFFE, 300},
                                           PeriodCase{"Del Del Del Del Del Del Ins", 0xFF80, 5}));

// The count goes back to 0 after 1800AFh, a multiple of 16: a show started
// near midnight steps as one started at 0. With a period of 256 the change
// of the high word at midnight is a step, then the counts 256, 512, ...: from
// 180000h they fall at ticks 176, 432 and 688 of the run (Enter, at 600, is
// seen after the third), from 1800A0h at 16, 272, 528 and 784.
struct MidnightCase {
  const char* name;
  uint32_t first_tick;
  const char* keys;
  int steps;
};

class AcrossMidnight : public ::testing::TestWithParam<MidnightCase> {};

TEST_P(AcrossMidnight, StepsGoOnAcrossTheWrap) {
  const MidnightCase& c = GetParam();
  RunConfig config;
  config.host.first_tick = c.first_tick;
  ViewerHarness run(kLong, std::string("Ctrl+S ") + c.keys + " wait:600 Enter", config);
  EXPECT_EQ(run.RowCol(), RowCol(c.steps));
}

INSTANTIATE_TEST_SUITE_P(
    Starts,
    AcrossMidnight,
    ::testing::Values(MidnightCase{"EveryEight", 0x1800A0, "", 75},
                      MidnightCase{"EveryTick", 0x1800A0, "Ins Ins Ins", 600},
                      MidnightCase{"EveryTickFromTheLastTick", 0x1800AF, "Ins Ins Ins", 600},
                      MidnightCase{"Every256", 0x180000, "Del Del Del Del Del", 3},
                      MidnightCase{"Every256Late", 0x1800A0, "Del Del Del Del Del", 4}),
    [](const auto& p) { return std::string(p.param.name); });

// A new start of the scrolling begins at every 8 ticks again.
TEST(AutoScroll, EachStartSetsThePeriodAgain) {
  ViewerHarness run(kLong, "Ctrl+S Ins Ins Ins wait:10 Enter Ctrl+S wait:20 Enter");
  // 10 steps at every tick, then from tick 10: steps at 16, 24 and 32.
  EXPECT_EQ(run.RowCol(), RowCol(13));
  EXPECT_EQ(run.viewer().tick_mask(), 0xFFF8);
}

struct KeyCase {
  const char* name;
  std::string text;
  const char* keys;
  const char* row1;     // the line on row 1 at the end
  const char* row_col;  // the status fields at the end, or ""
  bool ended;
};

const KeyCase kKeyCases[] = {
    // Alt+S starts too; S alone flips the screen path and does not scroll.
    {"AltS", kLong, "Alt+S wait:20 Enter", "Line 3", "0004/001", false},
    {"PlainSDoesNotScroll", kLong, "S wait:20 Enter", "Line 0", "0001/001", false},
    // U scrolls backwards from line 23: steps at 8, 16 and 24.
    {"UScrollsBackwards", kLong, "PgDn U wait:20 Enter", "Line 20", "0021/001", false},
    // Started by U, the backward scrolling ends at the top: the next key acts.
    {"UEndsAtTheTop", kLong, "PgDn U wait:500 PgDn", "Line 23", "0024/001", false},
    // Space pauses (the clock moves only to the next key) and space resumes:
    // step 1 at 8, the pause until 58, then steps at 64, 72 and 80.
    {"SpacePausesAndResumes", kLong, "Ctrl+S wait:4 Space wait:50 Space wait:20 Enter", "Line 4",
     "0005/001", false},
    // Space, then PgDn: stopped, and the page moves down from line 1.
    {"SpaceThenAnotherKeyStopsAndActs", kLong, "Ctrl+S wait:4 Space wait:50 PgDn", "Line 24",
     "0025/001", false},
    // Any other key stops the scrolling and then acts.
    {"OtherKeyStopsAndActs", kLong, "Ctrl+S wait:20 End", "Line 977", "0978/001", false},
    {"EscStopsAndEnds", kLong, "Ctrl+S wait:20 Esc", "Line 3", "", true},
    // At the end of the document the steps change nothing until a key comes.
    {"ForwardsAtTheEndWaits", NumberedLines(30), "End Ctrl+S wait:50 Up", "Line 6", "0007/001",
     false},
    // With restricted keys the pace keys still work and a key still stops the
    // scrolling; the main loop then drops it.
    {"RestrictedKeysStillStop", LinesWith(1000, {{0, "~/P~/SLine 0"}}), "Ins Ins Ins wait:20 PgDn",
     "Line 20", "0021/001", false},
};

class AutoScrollKeys : public ::testing::TestWithParam<KeyCase> {};

TEST_P(AutoScrollKeys, StopAndAct) {
  const KeyCase& c = GetParam();
  ViewerHarness run(c.text, c.keys);
  EXPECT_EQ(run.Row(1), Padded(c.row1));
  if (*c.row_col != '\0') {
    EXPECT_EQ(run.RowCol(), c.row_col);
  }
  EXPECT_EQ(run.ended(), c.ended);
  EXPECT_EQ(run.viewer().requests().auto_mode, escapes::AutoMode::kNone);
}

INSTANTIATE_TEST_SUITE_P(Keys, AutoScrollKeys, ::testing::ValuesIn(kKeyCases), CaseName());

// A slide show: S on the first page, Z on the last line. From the top it
// takes 7 steps of 8 ticks to the end; the step that draws the last line
// goes back to the top, and the first page starts the scrolling again.
struct SlideCase {
  int ticks;  // the trailing wait: the run ends at the first key check at or after it
  int top;
  const char* row_col;
};

void PrintTo(const SlideCase& c, std::ostream* out) {
  *out << "wait:" << c.ticks;
}

class SlideShow : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlideShow, CyclesUnderTheClock) {
  const SlideCase& c = GetParam();
  const std::string text = LinesWith(30, {{0, "~/SLine 0"}, {29, "Line 29~/Z"}});
  ViewerHarness run(text, "wait:" + std::to_string(c.ticks));
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.viewer().view().top_line, c.top);
  EXPECT_EQ(run.Row(1), Padded("Line " + std::to_string(c.top)));
  EXPECT_EQ(run.RowCol(), c.row_col);
  EXPECT_EQ(run.viewer().requests().auto_mode, escapes::AutoMode::kForward);
}

INSTANTIATE_TEST_SUITE_P(
    Cycles,
    SlideShow,
    ::testing::Values(SlideCase{8, 1, "0001/001"},
                      SlideCase{48, 6, "0001/001"},
                      SlideCase{50, 0, "0001/001"},  // the seventh step went back to the top
                      SlideCase{56, 0, "0001/001"},
                      SlideCase{64, 1, "0001/001"},
                      SlideCase{56 * 3, 0, "0001/001"},
                      SlideCase{56 * 3 + 1, 1, "0001/001"},
                      SlideCase{56 * 40 + 24, 3, "0001/001"}));

TEST(SlideShow, AKeyStopsIt) {
  const std::string text = LinesWith(30, {{0, "~/SLine 0"}, {29, "Line 29~/Z"}});
  // In the second round, at tick 100 the view is at line 5; the check at
  // 104 follows the sixth step and sees Left, which stops and redraws.
  ViewerHarness run(text, "wait:100 Left wait:1000");
  EXPECT_EQ(run.viewer().view().top_line, 6);
  EXPECT_EQ(run.RowCol(), "0007/001");
  EXPECT_EQ(run.viewer().requests().auto_mode, escapes::AutoMode::kNone);
  EXPECT_EQ(run.host().Ticks(), 104u + 1000u);
}

// A step that draws a B escape ends the forward scrolling; the main loop
// scrolls backwards, and the step that draws line 0's S escape turns it
// round again. The status bar is drawn on each way out.
struct TurnCase {
  int ticks;
  int top;
  const char* row_col;
};

void PrintTo(const TurnCase& c, std::ostream* out) {
  *out << "wait:" << c.ticks;
}

class TurnRound : public ::testing::TestWithParam<TurnCase> {};

TEST_P(TurnRound, EscapesDrawnByStepsChangeDirection) {
  const TurnCase& c = GetParam();
  const std::string text = LinesWith(100, {{0, "~/SLine 0"}, {26, "Line 26~/B"}});
  ViewerHarness run(text, "wait:" + std::to_string(c.ticks));
  EXPECT_EQ(run.viewer().view().top_line, c.top);
  EXPECT_EQ(run.RowCol(), c.row_col);
}

INSTANTIATE_TEST_SUITE_P(Steps,
                         TurnRound,
                         ::testing::Values(TurnCase{24, 3, "0001/001"},  // forwards
                                           TurnCase{32, 4, "0005/001"},  // B drawn: status pass
                                           TurnCase{40, 3, "0005/001"},  // backwards
                                           TurnCase{64, 0, "0001/001"},  // S drawn at the top
                                           TurnCase{72, 1, "0001/001"}));

// Started by the backward request, the scrolling starts again at the top,
// each time at every 8 ticks, until a key stops it; started by U it ends there.
TEST(AutoScroll, BackwardRequestStartsAgainAtTheTop) {
  const std::string text = LinesWith(100, {{30, "~/BLine 30"}});
  ViewerHarness requested(text, "PgDn Ins Ins Ins wait:200");
  EXPECT_EQ(requested.viewer().view().top_line, 0);
  EXPECT_EQ(requested.viewer().requests().auto_mode, escapes::AutoMode::kBackward);
  EXPECT_EQ(requested.viewer().tick_mask(), 0xFFF8);
  EXPECT_EQ(requested.RowCol(), "0001/001");

  ViewerHarness by_key(NumberedLines(100), "PgDn U Ins Ins Ins wait:200");
  EXPECT_EQ(by_key.viewer().view().top_line, 0);
  EXPECT_EQ(by_key.viewer().requests().auto_mode, escapes::AutoMode::kNone);
  EXPECT_EQ(by_key.viewer().tick_mask(), 0xFFFF);

  // A key stops the restarted scrolling; the main loop then acts on it.
  ViewerHarness stopped(text, "PgDn Ins Ins Ins wait:200 Right");
  EXPECT_EQ(stopped.RowCol(), "0001/021");
  EXPECT_EQ(stopped.viewer().requests().auto_mode, escapes::AutoMode::kNone);
}

// A quit escape drawn by a step: the rows that scroll in after it stay
// blank, and the program ends once a key stops the scrolling.
TEST(AutoScroll, QuitEscapeDrawnByAStep) {
  const std::string text = LinesWith(100, {{25, "Line~/Q 25"}});
  ViewerHarness run(text, "Ctrl+S wait:40 Down");
  EXPECT_TRUE(run.ended());
  EXPECT_EQ(run.Row(1), Padded("Line 5"));
  EXPECT_EQ(run.Row(21), Padded("Line 25"));
  EXPECT_EQ(run.Row(22), Padded(""));
  EXPECT_EQ(run.Row(23), Padded(""));

  // Backwards, it ends on reaching the top.
  ViewerHarness back(LinesWith(100, {{10, "Line~/Q 10"}}), "PgDn U wait:1000");
  EXPECT_TRUE(back.ended());
  EXPECT_EQ(back.viewer().view().top_line, 0);
}

}  // namespace
}  // namespace foliant::testing
