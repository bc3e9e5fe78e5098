// The text-mode machine's firmware and DOS services, against the headless host.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>

#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/key_buffer.h"
#include "platform/machine.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace foliant::platform {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

using foliant::testing::ExpectedScreen;
using foliant::testing::ScreenIs;

// A machine with no keys to come, in a chosen video mode.
class MachineTest : public ::testing::Test {
 protected:
  // The host gets an empty key script, so a test on this fixture that asked for a key would find
  // none. The default options give the 80-column colour mode that StartsAsAFreshTextMode checks.
  MachineTest() : host_(headless::KeyScript{}, headless::HeadlessOptions{}), machine_(host_) {}

  // Sends the text one byte at a time through the firmware call. The cast keeps codes above 7Fh in
  // the range 80h to FFh where char is signed.
  void Teletype(std::string_view text) {
    for (char c : text) {
      machine_.TeletypeOutput(static_cast<uint8_t>(c));
    }
  }

  // Every cell gets a character and attribute of its own, so that moved
  // cells can be told from each other.
  static Cell Pattern(int row, int column) {
    // The attribute, 1 to 25, tells the row, and the letter steps by one per column and by seven
    // per row. Cell (24, 5) gets 173 % 26 = 17, which is 'R', with attribute 25.
    return Cell{static_cast<uint8_t>('A' + (row * 7 + column) % 26), static_cast<uint8_t>(row + 1)};
  }
  // Writes the pattern to the machine and to the expected screen in step. Each cell is written
  // with a count of 1 at a cursor set for it, because teletype output would scroll at the last
  // cell. The cursor is left at (24, 79), so callers must place it themselves afterwards.
  void FillWithPattern(ExpectedScreen& expected) {
    for (int row = 0; row < kRows; ++row) {
      for (int column = 0; column < kColumns; ++column) {
        const Cell cell = Pattern(row, column);
        machine_.SetCursorPosition(row, column);
        machine_.WriteCharAndAttribute(cell.character, cell.attribute, 1);
        expected.At(row, column) = cell;
      }
    }
  }

  // Must stay declared before machine_: members are constructed in declaration order, and machine_
  // is constructed from this host.
  headless::HeadlessHost host_;
  Machine machine_;
};

// A default ExpectedScreen stands for this starting state, and the other tests build on it by
// changing only the cells they expect to differ.
TEST_F(MachineTest, StartsAsAFreshTextMode) {
  EXPECT_TRUE(ScreenIs(machine_, ExpectedScreen()));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{0, 0}));
  EXPECT_EQ(machine_.GetVideoMode(), kModeColour80);
}

struct RepeatCase {
  // Becomes the case's part of the test name, so it must be unique within the suite and hold only
  // letters and digits.
  const char* name;
  CursorPosition at;
  int count;
  int first_linear;  // the cells written, as row * 80 + column
  // Inclusive. A value below first_linear means that no cell is written.
  int last_linear;
};

// Each case runs on a newly built fixture, so no screen contents or cursor carry over from one
// case to the next.
class WriteRepeatTest : public MachineTest, public ::testing::WithParamInterface<RepeatCase> {};

// The repeat runs on to the right and onto the following rows, stops at the
// last cell of the screen, and never moves the cursor.
TEST_P(WriteRepeatTest, WritesTheCountedCellsAndLeavesTheCursor) {
  const RepeatCase& c = GetParam();
  machine_.SetCursorPosition(c.at.row, c.at.column);
  machine_.WriteCharAndAttribute('x', 0x4E, c.count);
  ExpectedScreen expected;
  // PastTheRowEnd covers 315 to 324: 315 to 319 are columns 75 to 79 of row 3, and 320 to 324 are
  // columns 0 to 4 of row 4. ZeroWritesNothing runs from 1 to 0, so the loop body is skipped and
  // the screen must stay blank.
  for (int linear = c.first_linear; linear <= c.last_linear; ++linear) {
    expected.At(linear / kColumns, linear % kColumns) = Cell{'x', 0x4E};
  }
  EXPECT_TRUE(ScreenIs(machine_, expected));
  // The cursor is checked both through the accessor and through the firmware call, which must
  // agree.
  EXPECT_EQ(machine_.Cursor(), c.at);
  EXPECT_EQ(machine_.ReadCursorPosition(), c.at);
}

// StopsAtTheLastCell starts at 24 * 80 + 78 = 1998 and asks for five cells, but only 1998 and 1999
// exist; the other three must neither wrap to the top nor scroll the screen.
INSTANTIATE_TEST_SUITE_P(
    Counts,
    WriteRepeatTest,
    ::testing::Values(RepeatCase{"One", {5, 7}, 1, 5 * 80 + 7, 5 * 80 + 7},
                      RepeatCase{"ToTheRowEnd", {2, 70}, 10, 2 * 80 + 70, 2 * 80 + 79},
                      RepeatCase{"PastTheRowEnd", {3, 75}, 10, 3 * 80 + 75, 4 * 80 + 4},
                      RepeatCase{"WholeScreen", {0, 0}, 2000, 0, 1999},
                      RepeatCase{"StopsAtTheLastCell", {24, 78}, 5, 1998, 1999},
                      RepeatCase{"ZeroWritesNothing", {4, 4}, 0, 1, 0}),
    CaseName());

TEST_F(MachineTest, SetCursorPositionKeepsTheCursorOnTheScreen) {
  machine_.SetCursorPosition(12, 40);
  EXPECT_EQ(machine_.ReadCursorPosition(), (CursorPosition{12, 40}));
  // Row and column are limited separately, each to its own last value: 30 becomes 24 and 100
  // becomes 79.
  machine_.SetCursorPosition(30, 100);
  EXPECT_EQ(machine_.ReadCursorPosition(), (CursorPosition{24, 79}));
}

// Text expected on a row after teletype output.
struct Piece {
  int row;
  int column;
  const char* text;
};

// One run of teletype output. The start and all shown text must lie in rows 0 to 5, since the test
// colours just those rows and expects the text in that colour.
struct TeletypeCase {
  const char* name;
  CursorPosition start;
  const char* text;
  CursorPosition end;
  // Holds several pieces because a line feed or a wrap can spread one text over two rows.
  std::vector<Piece> shown;
};

class TeletypeTest : public MachineTest, public ::testing::WithParamInterface<TeletypeCase> {};

// Teletype writes with the attribute the cell already has; CR, LF and
// backspace only move the cursor.
TEST_P(TeletypeTest, WritesAndMovesTheCursor) {
  const TeletypeCase& c = GetParam();
  // Rows 0-5 are coloured 4Eh beforehand to show the attribute is kept.
  machine_.SetCursorPosition(0, 0);
  // The repeat count fills 480 cells in one call and leaves the cursor at (0, 0), so the start
  // position has to be set after it.
  machine_.WriteCharAndAttribute(' ', 0x4E, 6 * kColumns);
  machine_.SetCursorPosition(c.start.row, c.start.column);
  // The text ends at its first NUL when it is converted to a string_view, so a case cannot include
  // a NUL character.
  Teletype(c.text);
  ExpectedScreen expected;
  for (int row = 0; row < 6; ++row) {
    // The coloured blank rows go in first, because the pieces are then laid over them.
    expected.BlankRow(row, 0x4E);
  }
  for (const Piece& piece : c.shown) {
    expected.Text(piece.row, piece.column, piece.text, 0x4E);
  }
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), c.end);
  EXPECT_EQ(host_.beeps(), 0);
}

// "abc\rX" from column 3 leaves abc at columns 3 to 5 and puts X at column 0, hence the two spaces
// in the expected piece. "ab\bX" steps from column 2 back to 1, and X then replaces the b; the
// backspace itself erases nothing. "abc" from column 78 fills 78 and 79, and c lands at column 0
// of the next row.
INSTANTIATE_TEST_SUITE_P(
    Controls,
    TeletypeTest,
    ::testing::Values(
        TeletypeCase{"Plain", {1, 3}, "abc", {1, 6}, {{1, 3, "abc"}}},
        TeletypeCase{"CarriageReturnToColumnZero", {1, 3}, "abc\rX", {1, 1}, {{1, 0, "X  abc"}}},
        TeletypeCase{"LineFeedKeepsTheColumn",
                     {1, 0},
                     "ab\ncd",
                     {2, 4},
                     {{1, 0, "ab"}, {2, 2, "cd"}}},
        TeletypeCase{"BackspaceStepsBack", {2, 0}, "ab\bX", {2, 2}, {{2, 0, "aX"}}},
        TeletypeCase{"BackspaceStopsAtColumnZero", {2, 0}, "\b\bX", {2, 1}, {{2, 0, "X"}}},
        TeletypeCase{"WrapsAfterColumn79", {3, 78}, "abc", {4, 1}, {{3, 78, "ab"}, {4, 0, "c"}}}),
    CaseName());

// The bell is the one control here that reaches the host, which counts it; neither the cursor nor
// a cell may change.
TEST_F(MachineTest, TeletypeBellBeepsAndWritesNothing) {
  machine_.SetCursorPosition(3, 4);
  Teletype("\a");
  EXPECT_EQ(host_.beeps(), 1);
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{3, 4}));
  EXPECT_TRUE(ScreenIs(machine_, ExpectedScreen()));
}

// On the last row a line feed moves the whole screen up and fills the new
// row with spaces in the attribute of the cell at the cursor.
TEST_F(MachineTest, LineFeedOnTheLastRowScrollsWithTheCursorCellsAttribute) {
  ExpectedScreen before;
  FillWithPattern(before);
  // This has to follow the fill, which moves the cursor.
  machine_.SetCursorPosition(24, 5);
  Teletype("\n");
  ExpectedScreen expected;
  for (int row = 0; row < 24; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      expected.At(row, column) = before.At(row + 1, column);
    }
  }
  // Row 24 of the pattern has attribute 25, which differs from the 07h of a fresh screen, so a
  // scroll that filled with a fixed default would be noticed.
  expected.BlankRow(24, before.At(24, 5).attribute);
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{24, 5}));
}

// A wrap on the last row returns to column 0 first, so the new row takes
// the attribute of the cell at (24, 0), as the PC firmware does.
TEST_F(MachineTest, WrapOnTheLastRowScrollsWithColumnZerosAttribute) {
  // Columns 0 and 79 get different attributes, so the colour of the new row shows which of the two
  // cells was consulted.
  machine_.SetCursorPosition(24, 0);
  machine_.WriteCharAndAttribute(' ', 0x2A, 1);
  machine_.SetCursorPosition(24, 79);
  machine_.WriteCharAndAttribute(' ', 0x4E, 1);
  Teletype("Z");
  ExpectedScreen expected;
  // Z is written at (24, 79) before the scroll and keeps that cell's 4Eh. The scroll then carries
  // both cells of the old last row up to row 23.
  expected.At(23, 0) = Cell{' ', 0x2A};
  expected.At(23, 79) = Cell{'Z', 0x4E};
  expected.BlankRow(24, 0x2A);
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{24, 0}));
}

// One scroll call, with the direction, the line count and the window it applies to.
struct ScrollCase {
  const char* name;
  bool up;
  int lines;
  // Top, left, bottom and right, all inclusive: {2, 10, 6, 20} is 5 rows high and 11 columns wide.
  Rect window;
};

class ScrollTest : public MachineTest, public ::testing::WithParamInterface<ScrollCase> {};

// Only the window moves; freed rows (or the whole window, for a count of 0 or
// one at least its height) become spaces in the fill attribute.
TEST_P(ScrollTest, MovesOnlyTheWindow) {
  const ScrollCase& c = GetParam();
  ExpectedScreen before;
  FillWithPattern(before);
  // Some windows contain this position and others do not; in both cases the scroll must leave the
  // cursor where it is.
  machine_.SetCursorPosition(7, 7);
  if (c.up) {
    machine_.ScrollWindowUp(c.lines, c.window, 0x5B);
  } else {
    machine_.ScrollWindowDown(c.lines, c.window, 0x5B);
  }
  const int height = c.window.bottom - c.window.top + 1;
  // A shift of the full height puts every source row outside the window, so clearing needs no
  // separate branch below. For rows 2 to 6, counts of 0 and 5 both give a shift of 5.
  const int shift = c.lines == 0 || c.lines >= height ? height : c.lines;
  // Starting from a copy keeps all cells outside the window as they were. Sources are read from
  // the untouched original, so a row already replaced is never used as a source.
  ExpectedScreen expected = before;
  for (int row = c.window.top; row <= c.window.bottom; ++row) {
    // For rows 2 to 6 moved up by one, row 2 takes row 3, while row 6 would take row 7, which is
    // outside the window, and so is filled. Moved down by one, it is row 2 that is filled.
    const int source = c.up ? row + shift : row - shift;
    for (int column = c.window.left; column <= c.window.right; ++column) {
      expected.At(row, column) = source >= c.window.top && source <= c.window.bottom
                                     ? before.At(source, column)
                                     : Cell{0x20, 0x5B};
    }
  }
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{7, 7}));
}

// The windows include partial width, full width, a single row and the whole screen, because a
// full-width or one-row window could hide a mistake in the column or row limits.
INSTANTIATE_TEST_SUITE_P(
    Windows,
    ScrollTest,
    ::testing::Values(ScrollCase{"UpOne", true, 1, Rect{2, 10, 6, 20}},
                      ScrollCase{"DownOne", false, 1, Rect{2, 10, 6, 20}},
                      ScrollCase{"UpTwo", true, 2, Rect{1, 0, 23, 79}},
                      ScrollCase{"DownTwo", false, 2, Rect{1, 0, 23, 79}},
                      ScrollCase{"UpZeroClears", true, 0, Rect{3, 5, 4, 9}},
                      ScrollCase{"DownZeroClears", false, 0, Rect{1, 0, 23, 79}},
                      ScrollCase{"DownZeroClearsOneRow", false, 0, Rect{24, 0, 24, 79}},
                      ScrollCase{"UpByTheHeightClears", true, 5, Rect{2, 10, 6, 20}},
                      ScrollCase{"UpWholeScreen", true, 1, Rect{0, 0, 24, 79}}),
    CaseName());

// What the machine tells of its changes since it last showed the screen:
// a viewer's line scroll is the window moved by one and two rows written.
TEST_F(MachineTest, ALineScrollIsTheWindowMovedAndTwoRowsWritten) {
  machine_.WaitForTickChange(0xFFFF);
  EXPECT_TRUE(machine_.Changes().Empty());
  machine_.ScrollWindowUp(1, Rect{1, 0, 23, 79}, 0x1F);
  machine_.SetCursorPosition(23, 0);
  machine_.WriteCharAndAttribute('x', 0x1F, 80);
  machine_.StoreScreenWord(kColourSegment, 2 * (24 * kColumns + 40), 0x7031);
  const ScreenChanges changes = machine_.Changes();
  EXPECT_EQ(changes.band_top, 1);
  EXPECT_EQ(changes.band_bottom, 23);
  EXPECT_EQ(changes.lines, 1);
  EXPECT_EQ(changes.written, (uint32_t{1} << 23) | (uint32_t{1} << 24));
  EXPECT_EQ(changes.SourceOf(5), 6);
  machine_.WaitForTickChange(0xFFFF);
  EXPECT_TRUE(machine_.Changes().Empty());
}

// A long walk of every way the screen changes between the times it is shown:
// every row the changes do not count as written holds what the row they say
// it came from held when the screen was last shown.
TEST_F(MachineTest, EveryRowNotWrittenHoldsWhatItsChangesSay) {
  std::mt19937 random(20270102);
  const auto below = [&random](int limit) {
    return static_cast<int>(random() % static_cast<unsigned>(limit));
  };
  ExpectedScreen pattern;
  FillWithPattern(pattern);
  int moves = 0;
  for (int round = 0; round < 1000; ++round) {
    machine_.WaitForTickChange(0xFFFF);
    const std::array<Cell, kCellCount> shown = [&] {
      std::array<Cell, kCellCount> cells{};
      std::copy(machine_.Cells().begin(), machine_.Cells().end(), cells.begin());
      return cells;
    }();
    const int steps = below(4);
    for (int step = 0; step < steps; ++step) {
      const auto byte = static_cast<uint8_t>(below(256));
      machine_.SetCursorPosition(below(kRows), below(kColumns));
      switch (below(5)) {
        case 0:
          machine_.WriteCharAndAttribute(byte, byte, below(4) == 0 ? below(300) : 1);
          break;
        case 1:
          machine_.TeletypeOutput(below(3) == 0 ? ascii::kLineFeed : byte);
          break;
        case 2:
          machine_.StoreScreenWord(kColourSegment, static_cast<uint16_t>(below(2 * kCellCount + 8)),
                                   static_cast<uint16_t>(byte * 257));
          break;
        default: {
          const int top = below(kRows);
          const int left = below(3) == 0 ? below(kColumns) : 0;
          const Rect window{top, left, top + below(kRows - top),
                            below(3) == 0 ? left + below(kColumns - left) : kColumns - 1};
          const int lines = below(4);
          if (below(2) == 0) {
            machine_.ScrollWindowUp(lines, window, byte);
          } else {
            machine_.ScrollWindowDown(lines, window, byte);
          }
        }
      }
    }
    const ScreenChanges changes = machine_.Changes();
    moves += changes.lines != 0 ? 1 : 0;
    for (int row = 0; row < kRows; ++row) {
      if (changes.Written(row)) {
        continue;
      }
      const int source = changes.SourceOf(row);
      ASSERT_GE(source, 0) << "round " << round << " row " << row;
      EXPECT_TRUE(std::equal(shown.begin() + source * kColumns,
                             shown.begin() + (source + 1) * kColumns,
                             machine_.Cells().begin() + row * kColumns))
          << "round " << round << " row " << row;
    }
  }
  EXPECT_GT(moves, 40) << "the walk moved too few bands to tell";
}

TEST_F(MachineTest, DisplayStringStopsAtTheDollar) {
  machine_.SetCursorPosition(2, 0);
  // Output goes on from the cursor, so this call ends at (3, 2) and the next one continues on the
  // same row: cd and then xy make "cdxy".
  machine_.DisplayString("ab\r\ncd$ef");
  // The 07h is a bell inside the text, not an attribute. It accounts for the single beep and takes
  // up no cell, and z after the dollar is not shown.
  const uint8_t bytes[] = {'x', 0x07, 'y', '$', 'z'};
  machine_.DisplayString(std::span<const uint8_t>(bytes));
  ExpectedScreen expected;
  expected.Text(2, 0, "ab", 0x07).Text(3, 0, "cdxy", 0x07);
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{3, 4}));
  EXPECT_EQ(host_.beeps(), 1);
}

TEST_F(MachineTest, DisplayStringNeverReadsPastItsText) {
  const uint8_t bytes[] = {'a', 'b', '$'};
  // The span leaves the dollar out, so the text has no terminator and must end with its length:
  // two characters put the cursor at column 2.
  machine_.DisplayString(std::span<const uint8_t>(bytes, 2));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{0, 2}));
}

// One word stored straight into screen memory, and whether it should be seen. The offset counts
// bytes, two for each cell.
struct StoreCase {
  const char* name;
  uint8_t mode;
  uint16_t segment;
  uint16_t offset;
  bool shown;
};

// Does not use the MachineTest fixture, because each case needs a host that starts in its own
// video mode.
class ScreenStoreTest : public ::testing::TestWithParam<StoreCase> {};

// Only the memory of the adapter that the current mode uses is on the display.
TEST_P(ScreenStoreTest, ShowsOnlyInTheCurrentModesSegment) {
  const StoreCase& c = GetParam();
  headless::HeadlessHost host(headless::KeyScript{}, headless::HeadlessOptions{c.mode, {}});
  Machine machine(host);
  // The low byte is the character, 41h or 'A', and the high byte is the attribute, 4Eh.
  machine.StoreScreenWord(c.segment, c.offset, 0x4E41);
  ExpectedScreen expected;
  if (c.shown) {
    // Halving the byte offset gives the cell number: 162 is cell 81, which is row 1, column 1, and
    // 3998 is cell 1999, the last one at (24, 79).
    expected.At(c.offset / 2 / kColumns, c.offset / 2 % kColumns) = Cell{'A', 0x4E};
  }
  EXPECT_TRUE(ScreenIs(machine, expected));
  EXPECT_EQ(machine.Cursor(), (CursorPosition{0, 0}));
}

// The 2000 cells take up offsets 0 to 3999, so 4000 is the first one past the screen. A word at an
// odd offset would straddle a character and an attribute, and is expected not to show.
INSTANTIATE_TEST_SUITE_P(
    Adapters,
    ScreenStoreTest,
    ::testing::Values(StoreCase{"Mode3Colour", 3, kColourSegment, 2 * 81, true},
                      StoreCase{"Mode2Colour", 2, kColourSegment, 0, true},
                      StoreCase{"Mode3Mono", 3, kMonoSegment, 2 * 81, false},
                      StoreCase{"Mode7Mono", 7, kMonoSegment, 3998, true},
                      StoreCase{"Mode7Colour", 7, kColourSegment, 3998, false},
                      StoreCase{"PastTheLastCell", 3, kColourSegment, 4000, false},
                      StoreCase{"OddOffset", 3, kColourSegment, 3, false}),
    CaseName());

// The status register's retrace bit changes between reads, so that the
// direct path's two waits always end.
TEST_F(MachineTest, StatusPortRetraceBitAlternates) {
  for (uint16_t port : {kColourStatusPort, kMonoStatusPort}) {
    // Only bit 0 is compared, and its first value may be either one; what matters is that the next
    // read of the same port differs.
    const uint8_t first = machine_.ReadStatusPort(port) & 1;
    EXPECT_NE(machine_.ReadStatusPort(port) & 1, first);
  }
}

// Each key carries a running number as its character, so a lost, repeated or reordered key shows
// up as a mismatch. An empty buffer answers with nullopt instead of a key.
TEST(KeyBuffer, KeepsKeysInOrderRoundTheRing) {
  KeyBuffer buffer;
  EXPECT_TRUE(buffer.Empty());
  EXPECT_EQ(buffer.Front(), std::nullopt);
  EXPECT_EQ(buffer.Pop(), std::nullopt);
  // Fill, half empty and fill again, so that the ring wraps round.
  uint8_t next_in = 0;
  uint8_t next_out = 0;
  // Push returns false once the ring is full, which ends the loop. The number of the refused key
  // is not used up, so the second fill starts with it and the sequence has no gap.
  while (buffer.Push(Key{next_in, 0x10})) {
    ++next_in;
  }
  EXPECT_EQ(buffer.Size(), KeyBuffer::kCapacity);
  EXPECT_TRUE(buffer.Full());
  for (int i = 0; i < 40; ++i) {
    EXPECT_EQ(buffer.Pop(), (Key{next_out++, 0x10}));
  }
  while (buffer.Push(Key{next_in, 0x10})) {
    ++next_in;
  }
  EXPECT_FALSE(buffer.Push(Key{0xEE, 0xEE}));  // a full buffer drops the key
  while (!buffer.Empty()) {
    EXPECT_EQ(buffer.Front(), (Key{next_out, 0x10}));
    EXPECT_EQ(buffer.Pop(), (Key{next_out++, 0x10}));
  }
  // Equal counters show that every accepted key came out again and that the refused EEh key did
  // not get in.
  EXPECT_EQ(next_out, next_in);
}

// The script supplies two keys: a plain one with a character and a scan code, and PgDn, whose
// character is 0 so that only the scan code 51h identifies it.
TEST(MachineKeys, PeekShowsTheKeyWithoutRemovingIt) {
  headless::KeyScript script;
  std::string error;
  ASSERT_TRUE(headless::ParseKeyScript("a PgDn", script, error));
  headless::HeadlessHost host(std::move(script), headless::HeadlessOptions{});
  Machine machine(host);
  EXPECT_EQ(machine.PeekKey(), (Key{'a', 0x1E}));
  EXPECT_EQ(machine.PeekKey(), (Key{'a', 0x1E}));
  EXPECT_EQ(machine.ReadKey(), (Key{'a', 0x1E}));
  EXPECT_EQ(machine.PeekKey(), (Key{0x00, 0x51}));
  EXPECT_EQ(machine.ReadKey(), (Key{0x00, 0x51}));
  EXPECT_EQ(machine.ReadTickCount(), 0u);
  // Once the script is used up, asking for a key stops the program by exception instead of waiting
  // for ever.
  EXPECT_THROW(machine.PeekKey(), HostStopped);
}

struct TickCase {
  const char* name;
  int single_ticks_first;  // ticks to let pass one at a time beforehand
  // Bits cleared in the mask are ignored, so a mask with its low n bits clear gives a period of 2
  // to the power n: FFF8h waits for a multiple of 8.
  uint16_t mask;
  uint32_t expected;
};

class TickWaitTest : public MachineTest, public ::testing::WithParamInterface<TickCase> {};

// A timed wait ends at the first count at which the masked low word differs:
// the next multiple of the period. The clock stays there.
TEST_P(TickWaitTest, EndsAtTheNextMultipleOfThePeriod) {
  const TickCase& c = GetParam();
  // With all bits significant each wait lasts exactly one tick, which brings the clock to a chosen
  // count.
  for (int i = 0; i < c.single_ticks_first; ++i) {
    machine_.WaitForTickChange(0xFFFF);
  }
  // Stops the case here if the clock is not at the intended start, since the expected end depends
  // on it.
  ASSERT_EQ(machine_.ReadTickCount(), static_cast<uint32_t>(c.single_ticks_first));
  // From 5 with FFF8h the masked value is 0 and stays 0 at 6 and 7; at 8 it becomes 8 and the wait
  // ends. From 8 it next changes at 16, so a wait that starts on a multiple lasts a whole period.
  EXPECT_EQ(machine_.WaitForTickChange(c.mask), c.expected);
  EXPECT_EQ(machine_.ReadTickCount(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Masks,
                         TickWaitTest,
                         ::testing::Values(TickCase{"EveryTick", 0, 0xFFFF, 1},
                                           TickCase{"EveryTickLater", 6, 0xFFFF, 7},
                                           TickCase{"EightFromZero", 0, 0xFFF8, 8},
                                           TickCase{"EightFromFive", 5, 0xFFF8, 8},
                                           TickCase{"EightFromEight", 8, 0xFFF8, 16},
                                           TickCase{"FourFromFive", 5, 0xFFFC, 8},
                                           TickCase{"TwoHundredFiftySix", 3, 0xFF00, 256}),
                         CaseName());

// Neither reading the clock nor writing to the screen lets a tick pass, so tests do not depend on
// real time.
TEST_F(MachineTest, TheClockMovesOnlyWhenTheProgramWaits) {
  EXPECT_EQ(machine_.ReadTickCount(), 0u);
  EXPECT_EQ(machine_.ReadTickCount(), 0u);
  machine_.TeletypeOutput('x');
  EXPECT_EQ(machine_.ReadTickCount(), 0u);
}

TEST(MachineEnd, TerminateEndsWithItsCode) {
  headless::HeadlessHost host(headless::KeyScript{}, headless::HeadlessOptions{});
  Machine machine(host);
  EXPECT_FALSE(machine.Ended());
  try {
    machine.Terminate(0);
    // Terminate leaves by throwing, so reaching this line means that control wrongly came back to
    // the caller.
    FAIL() << "Terminate returned";
  } catch (const ProgramTerminated& end) {
    EXPECT_EQ(end.code, 0);
  }
  // The end and its code stay recorded in the machine after the exception has been caught.
  EXPECT_TRUE(machine.Ended());
  EXPECT_EQ(machine.ExitCode(), 0);
}

TEST(MachineEnvironment, BlockIsNulSeparatedWithAnEmptyStringLast) {
  headless::HeadlessHost host(headless::KeyScript{},
                              headless::HeadlessOptions{3, {"A=1", "COMSPEC=/bin/sh"}});
  Machine machine(host);
  const std::vector<uint8_t> block = machine.EnvironmentBlock();
  // The length is given because the text contains NULs, at the first of which a plain C string
  // would end. It is 3 + 1 for the first entry, 15 + 1 for the second and 1 for the closing empty
  // string: 21.
  const std::string expected("A=1\0COMSPEC=/bin/sh\0\0", 21);
  EXPECT_EQ(std::string(block.begin(), block.end()), expected);
}

// The result is the port number, or 0 for a name that is not one of the known printers. Case and a
// trailing colon do not matter, but the rest must match in full, so "LPT1.txt" is an ordinary file
// name.
TEST(PrinterNames, DeviceNamesMapToPorts) {
  EXPECT_EQ(PrinterPortOf("LPT1"), 1);
  EXPECT_EQ(PrinterPortOf("lpt2:"), 2);
  EXPECT_EQ(PrinterPortOf("PRN"), 1);
  EXPECT_EQ(PrinterPortOf("LPT1.txt"), 0);
  EXPECT_EQ(PrinterPortOf("LPT3"), 0);
  EXPECT_EQ(PrinterPortOf(""), 0);
}

}  // namespace
}  // namespace foliant::platform
