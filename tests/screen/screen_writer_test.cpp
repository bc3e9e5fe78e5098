// The screen writer's two paths, the window operations and the two bars.
#include <gtest/gtest.h>

#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "screen/screen_writer.h"
#include "support/test_support.h"

namespace foliant::screen {
namespace {

using foliant::testing::ExpectedScreen;
using foliant::testing::ScreenIs;
using platform::Cell;
using platform::CursorPosition;

// Draws through a ScreenWriter onto a headless machine and compares the entire 80 by 25 screen
// with an expected one, so a stray write shows up as well as a missing one. The cursor is checked
// beside it, because it tells the two paths apart: firmware writes move it, direct writes do not.
// The fixture starts on the firmware path with the adapter chosen for its mode, and a test that
// wants direct writes switches first. The later tests cover the bars, clearing, scrolling and the
// digits in the status line.
class ScreenWriterTest : public ::testing::Test {
 protected:
  explicit ScreenWriterTest(uint8_t mode = platform::kModeColour80)
      : host_(headless::KeyScript{}, headless::HeadlessOptions{mode, {}}),
        machine_(host_),
        writer_(machine_) {
    // Needed before any direct write: the adapter stored at first is the monochrome one, whose
    // memory the colour mode does not show.
    writer_.SelectAdapter(mode);
  }

  void LoadStatus(std::string_view status) {
    // The title is handed over empty, as these tests look only at the status bar.
    writer_.LoadBars({}, std::span(reinterpret_cast<const uint8_t*>(status.data()), status.size()));
  }

  // The order of these members matters: the machine is built on the host and the writer on the
  // machine, and members are created from top to bottom and destroyed in reverse.
  headless::HeadlessHost host_;
  platform::Machine machine_;
  ScreenWriter writer_;
};

TEST_F(ScreenWriterTest, FirmwarePathMovesTheCursorToEveryCell) {
  writer_.Place(5, 7);
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{5, 7}));
  writer_.PutCell('x', 0x4E);
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{5, 7}));  // writing does not advance it
  ExpectedScreen expected;
  expected.At(5, 7) = Cell{'x', 0x4E};
  EXPECT_TRUE(ScreenIs(machine_, expected));
}

TEST_F(ScreenWriterTest, DirectPathNeverMovesTheCursor) {
  // A position away from all later writes, so that any cursor movement would be noticed.
  machine_.SetCursorPosition(3, 3);
  writer_.set_direct_video(DirectVideo::kDirect);
  EXPECT_EQ(writer_.path(), VideoPath::kDirect);
  writer_.Place(5, 7);
  writer_.PutCell('x', 0x4E);
  // The last cell of the screen: writing there must neither scroll the screen nor move the cursor.
  writer_.Place(24, 79);
  writer_.PutCell('y', 0x70);
  ExpectedScreen expected;
  expected.At(5, 7) = Cell{'x', 0x4E};
  expected.At(24, 79) = Cell{'y', 0x70};
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{3, 3}));
}

// Each direct write covers one cell at the placed offset, which does not
// advance: a second write without a Place replaces the first.
TEST_F(ScreenWriterTest, DirectWritesCoverOneCellAtThePlacedOffset) {
  writer_.set_direct_video(DirectVideo::kDirect);
  writer_.Place(2, 10);
  writer_.PutCell('a', 0x1F);
  // The second character replaces the first at column 10; if the place advanced, the b would
  // appear at column 11.
  writer_.PutCell('b', 0x1F);
  ExpectedScreen expected;
  expected.At(2, 10) = Cell{'b', 0x1F};
  EXPECT_TRUE(ScreenIs(machine_, expected));
}

TEST_F(ScreenWriterTest, OnlyTheValueOneSelectsTheDirectPath) {
  // The setting is a byte that can hold more than its two named values, and 2 and 0xFF must both
  // count as firmware.
  writer_.set_direct_video(static_cast<DirectVideo>(2));
  EXPECT_EQ(writer_.path(), VideoPath::kFirmware);
  writer_.set_direct_video(static_cast<DirectVideo>(0xFF));
  EXPECT_EQ(writer_.path(), VideoPath::kFirmware);
  // The flips start from a named value, so the two steps go to direct and back again.
  writer_.set_direct_video(DirectVideo::kFirmware);
  writer_.FlipPath();
  EXPECT_EQ(writer_.direct_video(), DirectVideo::kDirect);
  writer_.FlipPath();
  EXPECT_EQ(writer_.direct_video(), DirectVideo::kFirmware);
}

class AdapterTest : public ::testing::TestWithParam<uint8_t> {};

// Start-up chooses the adapter from the mode; direct writes then land on
// the screen in every accepted mode.
TEST_P(AdapterTest, DirectWritesShowOnTheModesAdapter) {
  const uint8_t mode = GetParam();
  headless::HeadlessHost host(headless::KeyScript{}, headless::HeadlessOptions{mode, {}});
  platform::Machine machine(host);
  ScreenWriter writer(machine);
  writer.SelectAdapter(mode);
  writer.set_direct_video(DirectVideo::kDirect);
  writer.Place(12, 40);
  writer.PutCell('D', 0x2F);
  EXPECT_EQ(machine.At(12, 40), (Cell{'D', 0x2F}));
}

INSTANTIATE_TEST_SUITE_P(Modes, AdapterTest, ::testing::Values(2, 3, 7));

TEST(ScreenWriterAdapter, StoredAdapterIsTheMonochromeOne) {
  // Until start-up chooses, direct writes go to B000h, which mode 3 does not show.
  headless::HeadlessHost host(headless::KeyScript{}, headless::HeadlessOptions{3, {}});
  platform::Machine machine(host);
  ScreenWriter writer(machine);
  writer.set_direct_video(DirectVideo::kDirect);
  writer.Place(0, 0);
  // The character does go to memory, but to the other adapter's, so the visible screen has to stay
  // blank.
  writer.PutCell('D', 0x2F);
  EXPECT_TRUE(ScreenIs(machine, ExpectedScreen()));
}

// The status bar always starts by putting the hardware cursor at (23, 0);
// the firmware path then moves it along row 24 to the last cell written.
TEST_F(ScreenWriterTest, StatusBarCursorDependsOnThePath) {
  // Exactly one full row, so the bar's last column is tested along with the rest.
  const std::string status(80, 's');
  LoadStatus(status);
  ExpectedScreen expected;
  expected.Text(24, 0, status, 0x70);

  writer_.DrawStatus();
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{24, 79}));

  // Moves the cursor away from where the first drawing left it, so its position afterwards comes
  // from the second drawing alone.
  machine_.SetCursorPosition(5, 5);
  writer_.set_direct_video(DirectVideo::kDirect);
  writer_.DrawStatus();
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{23, 0}));
}

TEST_F(ScreenWriterTest, TitleOfNulsIsAnEmptyBar) {
  writer_.DrawTitle();
  ExpectedScreen expected;
  // The title's bytes are still NUL and are drawn as they are: the bar holds character 0 in 0x70,
  // not spaces.
  expected.Fill(0, 0, 79, 0x00, 0x70);
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{0, 79}));
}

// The title line's 81st byte is never shown.
TEST_F(ScreenWriterTest, TitleShowsEightyBytesOfTheTitleLine) {
  auto& title = writer_.title_line();
  for (std::size_t i = 0; i < title.size(); ++i) {
    // The letters repeat every 26 bytes, which makes a shifted title visible: column 79 shows B,
    // and the byte after it is a C that must not appear at the start of row 1.
    title[i] = static_cast<uint8_t>('A' + i % 26);
  }
  writer_.set_direct_video(DirectVideo::kDirect);
  writer_.DrawTitle();
  ExpectedScreen expected;
  for (int column = 0; column < 80; ++column) {
    expected.At(0, column) = Cell{static_cast<uint8_t>('A' + column % 26), 0x70};
  }
  EXPECT_TRUE(ScreenIs(machine_, expected));
  EXPECT_EQ(machine_.Cursor(), (CursorPosition{0, 0}));
}

// Clearing blanks rows 1-23 in the text attribute through the firmware and
// draws the title; rows 0 and 24 keep everything else.
TEST_F(ScreenWriterTest, ClearWindowBlanksTheWindowAndDrawsTheTitle) {
  machine_.SetCursorPosition(0, 0);
  // 2000 is 80 times 25, so one call fills the screen with a mark that shows which cells clearing
  // leaves alone.
  machine_.WriteCharAndAttribute('#', 0x07, 2000);
  writer_.set_text_attribute(0x2E);
  writer_.title_line()[10] = 'T';
  writer_.ClearWindow();
  ExpectedScreen expected;
  // The title bar is drawn whole, replacing the marks in row 0 with NULs around the T at column
  // 10.
  expected.Fill(0, 0, 79, 0x00, 0x70).Text(0, 10, "T", 0x70);
  for (int row = 1; row <= 23; ++row) {
    expected.BlankRow(row, 0x2E);
  }
  expected.Fill(24, 0, 79, '#', 0x07);
  EXPECT_TRUE(ScreenIs(machine_, expected));
}

TEST_F(ScreenWriterTest, WindowScrollsLeaveTheBarsAlone) {
  for (int row = 0; row < 25; ++row) {
    machine_.SetCursorPosition(row, 0);
    // Each row gets its own letter, a for row 0 to y for row 24, so every row's origin can be read
    // after a scroll.
    machine_.WriteCharAndAttribute(static_cast<uint8_t>('a' + row), 0x07, 80);
  }
  writer_.set_text_attribute(0x3C);
  writer_.ScrollWindowUp();
  ExpectedScreen up;
  for (int row = 0; row < 25; ++row) {
    // Rows 0 and 24 keep their own letters, and the window rows take the letter of the row below.
    const int source = row == 0 || row == 24 ? row : row + 1;
    up.Fill(row, 0, 79, static_cast<uint8_t>('a' + source), 0x07);
  }
  // Has to follow the loop, which gave row 23 the status row's letter; the scroll brings in a
  // blank row there instead.
  up.BlankRow(23, 0x3C);
  EXPECT_TRUE(ScreenIs(machine_, up));

  writer_.ScrollWindowDown();
  ExpectedScreen down;
  for (int row = 0; row < 25; ++row) {
    // Scrolling back returns the letters of rows 2 to 23 to their places and pushes out the blank
    // row. Row 1's own letter was lost in the first scroll, so that row is blank.
    down.Fill(row, 0, 79, static_cast<uint8_t>('a' + row), 0x07);
  }
  down.BlankRow(1, 0x3C);
  EXPECT_TRUE(ScreenIs(machine_, down));
}

struct DigitsCase {
  int top_line;
  int horizontal_offset;
  const char* row;     // columns 67-70
  const char* column;  // columns 76-78
};

// GoogleTest finds this by the argument's type and uses it to name the values in a failure
// message, which would otherwise show raw bytes.
void PrintTo(const DigitsCase& c, std::ostream* out) {
  *out << "top line " << c.top_line << ", offset " << c.horizontal_offset;
}

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class StatusDigitsTest : public ScreenWriterTest,
                         public ::testing::WithParamInterface<DigitsCase> {};

// Row = top line + 1 in its last four digits, column = offset + 1 in its last
// three; the rest of the status line is left as it was.
TEST_P(StatusDigitsTest, WritesTheLastDigitsOfRowAndColumn) {
  const DigitsCase& c = GetParam();
  // Dots everywhere else reveal a write outside the two number fields.
  std::string status(80, '.');
  LoadStatus(status);
  writer_.RefreshStatus(c.top_line, c.horizontal_offset);
  status.replace(67, 4, c.row);
  status.replace(76, 3, c.column);
  ExpectedScreen expected;
  expected.Text(24, 0, status, 0x70);
  EXPECT_TRUE(ScreenIs(machine_, expected));
  const auto& line = writer_.status_line();
  // The stored line is checked too, as the digits must be kept there and not only drawn.
  EXPECT_EQ(std::string(line.begin(), line.end()), status);
}

INSTANTIATE_TEST_SUITE_P(Values,
                         StatusDigitsTest,
                         ::testing::Values(DigitsCase{0, 0, "0001", "001"},
                                           DigitsCase{8, 20, "0009", "021"},
                                           DigitsCase{36, 40, "0037", "041"},
                                           DigitsCase{998, 80, "0999", "081"},
                                           DigitsCase{9998, 960, "9999", "961"},
                                           DigitsCase{9999, 980, "0000", "981"},
                                           DigitsCase{12344, 1000, "2345", "001"},
                                           DigitsCase{20000, 1020, "0001", "021"},
                                           DigitsCase{65534, 7, "5535", "008"}));

}  // namespace
}  // namespace foliant::screen
