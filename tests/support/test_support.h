// Helpers for driving the viewer on the headless machine in tests.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"
#include "document/packer.h"
#include "hosts/headless/headless_host.h"
#include "platform/machine.h"
#include "viewer/run.h"
#include "viewer/viewer.h"

namespace foliant::testing {

// Packs a text into an image and loads it; fails the test if either fails.
std::unique_ptr<document::DocumentImage> ImageFromText(std::string_view text,
                                                       const document::PackOptions& options = {});

// A text of `count` lines "Line 0", "Line 1", ...
std::string NumberedLines(int count);

// The lines of a text without their LF ends (a last line without one counts).
std::vector<std::string> SplitLines(std::string_view text);

struct RunConfig {
  document::PackOptions pack;
  headless::HeadlessOptions host;
  viewer::ViewerOptions viewer;
};

// One viewer run on the headless machine: a text, a key script, the final screen.
class HeadlessRun {
 public:
  HeadlessRun(std::string_view text, std::string_view keys, RunConfig config = {});

  const platform::Machine& machine() const { return *machine_; }
  headless::HeadlessHost& host() { return *host_; }
  const viewer::RunOutcome& outcome() const { return outcome_; }
  bool ended() const { return outcome_.ended; }
  // The viewer as the run left it, for tests of its state.
  const viewer::Viewer& viewer() const { return *viewer_; }
  platform::CursorPosition cursor() const { return machine_->Cursor(); }

  // Row text with each character code as one byte (code 0 as a space).
  std::string Row(int row) const;
  // The first `length` characters of a row, from a column.
  std::string Text(int row, int column, int length) const;
  uint8_t Attribute(int row, int column) const { return machine_->At(row, column).attribute; }
  // True when every cell of the row has the attribute.
  bool RowHasAttribute(int row, uint8_t attribute) const;
  // The status bar's row and column fields, as "0001/001".
  std::string RowCol() const;

 private:
  std::unique_ptr<document::DocumentImage> image_;
  std::unique_ptr<headless::HeadlessHost> host_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<viewer::Viewer> viewer_;
  viewer::RunOutcome outcome_;
};

// A whole screen as a test expects it, built up from the screen a freshly set
// text mode leaves: spaces in attribute 07h.
class ExpectedScreen {
 public:
  ExpectedScreen();

  // Each byte of `text` is one character code, written from (row, column) on
  // to the end of the row at most.
  ExpectedScreen& Text(int row, int column, std::string_view text, uint8_t attribute);
  // Columns first..last of a row get one character and attribute.
  ExpectedScreen& Fill(int row,
                       int first_column,
                       int last_column,
                       uint8_t character,
                       uint8_t attribute);
  // A whole row of spaces in one attribute.
  ExpectedScreen& BlankRow(int row, uint8_t attribute);
  ExpectedScreen& SetAttribute(int row, int first_column, int last_column, uint8_t attribute);

  platform::Cell& At(int row, int column) { return cells_[row * platform::kColumns + column]; }
  const platform::Cell& At(int row, int column) const {
    return cells_[row * platform::kColumns + column];
  }

 private:
  std::array<platform::Cell, platform::kCellCount> cells_{};
};

// Compares the machine's screen with the expected one cell by cell; on a
// mismatch it names the first differing cells and shows both versions of
// every row that differs.
::testing::AssertionResult ScreenIs(const platform::Machine& machine,
                                    const ExpectedScreen& expected);

// The status line as a document image stores it, with the row and column
// numbers of a view written in.
std::string StatusLineFor(int top_line, int horizontal_offset);

// The screen the viewer shows for a plain text (no tildes) at a view
// position: the title bar, the window in `attribute`, the status bar.
ExpectedScreen ViewerPage(std::string_view text,
                          int top_line,
                          int horizontal_offset,
                          uint8_t attribute = 0x1F,
                          std::string_view title = "");

}  // namespace foliant::testing
