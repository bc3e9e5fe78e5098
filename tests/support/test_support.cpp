/*
 * Runs the viewer against a scripted host and compares the screen it leaves with one built by
 * hand. The HeadlessRun constructor does the whole run, from text through image, machine and
 * viewer, so its accessors read a finished state. The expected side starts as a blank
 * ExpectedScreen and is drawn over by chained calls, or comes ready made from ViewerPage. ScreenIs
 * then sets the two side by side.
 */
#include "support/test_support.h"

#include <algorithm>
#include <cstdio>

namespace foliant::testing {

std::unique_ptr<document::DocumentImage> ImageFromText(std::string_view text,
                                                       const document::PackOptions& options) {
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
  // EXPECT is used because gtest's ASSERT macros work only in functions returning void. A failure
  // is therefore recorded and the code goes on, so a caller must be ready for a null image.
  EXPECT_EQ(packed.error, "");
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  EXPECT_EQ(loaded.error, "");
  return std::move(loaded.image);
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Line " + std::to_string(i) + "\n";
  }
  return text;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    // Without another LF, find gives npos and min turns it into the text's size, which ends the
    // loop after the last line. "a\n\nb" gives "a", "" and "b"; "a\n" gives only "a", and an empty
    // text gives no lines.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// Each object is built from the ones before it. The members are declared in the same order, so
// they are destroyed in reverse: viewer, machine, host, image.
HeadlessRun::HeadlessRun(std::string_view text, std::string_view keys, RunConfig config) {
  image_ = ImageFromText(text, config.pack);
  headless::KeyScript script;
  std::string error;
  EXPECT_TRUE(headless::ParseKeyScript(keys, script, error)) << error;
  host_ = std::make_unique<headless::HeadlessHost>(std::move(script), config.host);
  machine_ = std::make_unique<platform::Machine>(*host_);
  // Without an image there is no run: outcome_ keeps its initial value and viewer_ stays null, so
  // viewer() must not be called. The machine already exists, so the screen accessors still have
  // something to read.
  if (!image_) {
    return;
  }
  viewer_ = std::make_unique<viewer::Viewer>(*machine_, *image_, config.viewer);
  outcome_ = viewer::RunViewer(*viewer_);
}

std::string HeadlessRun::Row(int row) const {
  return Text(row, 0, platform::kColumns);
}

std::string HeadlessRun::Text(int row, int column, int length) const {
  std::string text;
  // Stops at the right edge, so the result can be shorter than `length`.
  for (int c = column; c < column + length && c < platform::kColumns; ++c) {
    const uint8_t code = machine_->At(row, c).character;
    text.push_back(code == 0 ? ' ' : static_cast<char>(code));
  }
  return text;
}

bool HeadlessRun::RowHasAttribute(int row, uint8_t attribute) const {
  for (int column = 0; column < platform::kColumns; ++column) {
    if (machine_->At(row, column).attribute != attribute) {
      return false;
    }
  }
  return true;
}

std::string HeadlessRun::RowCol() const {
  // These columns follow from the layout in StatusLineFor: 67 characters come before the four row
  // digits, and ",Col=" fills columns 71 to 75, which puts the three column digits at 76.
  return Text(24, 67, 4) + "/" + Text(24, 76, 3);
}

ExpectedScreen::ExpectedScreen() {
  cells_.fill(platform::Cell{0x20, 0x07});
}

ExpectedScreen& ExpectedScreen::Text(int row,
                                     int column,
                                     std::string_view text,
                                     uint8_t attribute) {
  for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < platform::kColumns;
       ++i) {
    At(row, column + static_cast<int>(i)) =
        platform::Cell{static_cast<uint8_t>(text[i]), attribute};
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::Fill(int row,
                                     int first_column,
                                     int last_column,
                                     uint8_t character,
                                     uint8_t attribute) {
  // Both ends are included and nothing is clipped, unlike in Text. Cells lie row after row, so a
  // column equal to kColumns would land on the first cell of the next row.
  for (int column = first_column; column <= last_column; ++column) {
    At(row, column) = platform::Cell{character, attribute};
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::BlankRow(int row, uint8_t attribute) {
  return Fill(row, 0, platform::kColumns - 1, 0x20, attribute);
}

ExpectedScreen& ExpectedScreen::SetAttribute(int row,
                                             int first_column,
                                             int last_column,
                                             uint8_t attribute) {
  for (int column = first_column; column <= last_column; ++column) {
    // The characters stay, so this can recolour text drawn earlier. A later Text or Fill over the
    // same cells replaces the attribute again.
    At(row, column).attribute = attribute;
  }
  return *this;
}

namespace {

// A row as printable text: character codes outside 20h-7Eh as '.'.
std::string Printable(const platform::Cell* row) {
  std::string text;
  for (int column = 0; column < platform::kColumns; ++column) {
    const uint8_t code = row[column].character;
    text.push_back(code >= 0x20 && code < 0x7F ? static_cast<char>(code) : '.');
  }
  return text;
}

// Two hex digits for each cell: the attribute of column 5 stands at characters 10 and 11.
std::string Attributes(const platform::Cell* row) {
  std::string text;
  char hex[3];
  for (int column = 0; column < platform::kColumns; ++column) {
    std::snprintf(hex, sizeof hex, "%02X", row[column].attribute);
    text += hex;
  }
  return text;
}

std::string CellText(const platform::Cell& cell) {
  char text[32];
  std::snprintf(text, sizeof text, "%02Xh/%02Xh", cell.character, cell.attribute);
  return text;
}

}  // namespace

::testing::AssertionResult ScreenIs(const platform::Machine& machine,
                                    const ExpectedScreen& expected) {
  std::string report;
  int differing = 0;
  for (int row = 0; row < platform::kRows; ++row) {
    bool row_differs = false;
    for (int column = 0; column < platform::kColumns; ++column) {
      const platform::Cell& got = machine.At(row, column);
      const platform::Cell& want = expected.At(row, column);
      if (got == want) {
        continue;
      }
      row_differs = true;
      // Every difference is counted, but only the first eight cells are listed, which keeps the
      // report of a wholly wrong screen readable. The row dumps below have no such limit.
      if (++differing <= 8) {
        report += "  cell (" + std::to_string(row) + ", " + std::to_string(column) + "): got " +
                  CellText(got) + ", want " + CellText(want) + "\n";
      }
    }
    if (row_differs) {
      // Cells are stored row by row, so a pointer to a row's first cell serves as an array of
      // kColumns cells.
      const platform::Cell* got = &machine.Cells()[row * platform::kColumns];
      const platform::Cell* want = &expected.At(row, 0);
      report += "  row " + std::to_string(row) + " got  |" + Printable(got) + "|\n" + "  row " +
                std::to_string(row) + " want |" + Printable(want) + "|\n" + "  attrs got  " +
                Attributes(got) + "\n  attrs want " + Attributes(want) + "\n";
    }
  }
  if (differing == 0) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << differing << " cells differ from the expected screen\n"
                                       << report;
}

std::string StatusLineFor(int top_line, int horizontal_offset) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%04d", (top_line + 1) % 10000);
  std::string line = "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\x18,\x19,\x1A,\x1B,";
  line += "PgUp,PgDn,Home,End,Row=";
  line += digits;
  std::snprintf(digits, sizeof digits, "%03d", (horizontal_offset + 1) % 1000);
  line += ",Col=";
  line += digits;
  line += " ";
  return line;
}

ExpectedScreen ViewerPage(std::string_view text,
                          int top_line,
                          int horizontal_offset,
                          uint8_t attribute,
                          std::string_view title) {
  constexpr uint8_t kBar = 0x70;
  ExpectedScreen screen;
  // The title bar shows the stored title line: the title centred among NULs.
  screen.Fill(0, 0, platform::kColumns - 1, 0x00, kBar);
  // A ten-character title starts at column 35; with an odd length the spare column falls on the
  // right.
  screen.Text(0, static_cast<int>((80 - title.size()) / 2), title, kBar);
  const std::vector<std::string> lines = SplitLines(text);
  for (int row = 1; row <= 23; ++row) {
    screen.BlankRow(row, attribute);
    // Row 1 shows the line at top_line, so with top_line 5, row 3 shows lines[7]. Rows past the
    // end of the text, and lines that end at or before the horizontal offset, stay blank. The
    // offset test also keeps substr within the line.
    const std::size_t line = static_cast<std::size_t>(top_line + row - 1);
    if (line < lines.size() && static_cast<std::size_t>(horizontal_offset) < lines[line].size()) {
      screen.Text(row, 0, std::string_view(lines[line]).substr(horizontal_offset), attribute);
    }
  }
  // The line is exactly 80 characters, its closing space included, so it covers the row without a
  // Fill first.
  screen.Text(24, 0, StatusLineFor(top_line, horizontal_offset), kBar);
  return screen;
}

}  // namespace foliant::testing
