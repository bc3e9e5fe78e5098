#include "screen/screen_writer.h"

#include <algorithm>

namespace foliant::screen {

namespace {

constexpr platform::Rect kWindow{kFirstWindowRow, 0, kLastWindowRow, platform::kColumns - 1};

// The status line's digits: the top line's number and the first shown column's.
constexpr std::size_t kLineDigitsColumn = 67;
constexpr std::size_t kLineDigits = 4;
constexpr std::size_t kColumnDigitsColumn = 76;
constexpr std::size_t kColumnDigits = 3;
static_assert(kStatusHelpColumns <= kLineDigitsColumn &&
                  kColumnDigitsColumn + kColumnDigits <= kStatusLineSize,
              "the digits lie between the key help and the end of the status line");

// The last `digits` decimal digits of a value, with leading zeros.
void WriteDigits(std::span<uint8_t> field, int value) {
  // Filled from the right, so higher digits that do not fit are dropped: 12345 in four cells
  // leaves 2345.
  unsigned rest = static_cast<unsigned>(value);
  for (std::size_t i = field.size(); i-- > 0;) {
    field[i] = static_cast<uint8_t>('0' + rest % 10);
    rest /= 10;
  }
}

}  // namespace

void ScreenWriter::SelectAdapter(uint8_t video_mode) {
  if (video_mode == platform::kModeMonochrome) {
    screen_segment_ = platform::kMonoSegment;
    status_port_ = platform::kMonoStatusPort;
  } else {
    screen_segment_ = platform::kColourSegment;
    status_port_ = platform::kColourStatusPort;
  }
}

void ScreenWriter::LoadBars(std::span<const uint8_t> title, std::span<const uint8_t> status) {
  std::copy_n(title.begin(), std::min(title.size(), title_line_.size()), title_line_.begin());
  std::copy_n(status.begin(), std::min(status.size(), status_line_.size()), status_line_.begin());
}

// Between retraces the adapter is drawing; the store waits for the next
// retrace to begin so that it does not show as snow.
void ScreenWriter::StoreCell(uint8_t character, uint8_t attribute) {
  while ((machine_.ReadStatusPort(status_port_) & 1) != 0) {
  }
  while ((machine_.ReadStatusPort(status_port_) & 1) == 0) {
  }
  machine_.StoreScreenWord(screen_segment_, cell_offset_,
                           static_cast<uint16_t>(character | (attribute << 8)));
}

void ScreenWriter::ClearWindow() {
  // A count of 0 blanks the whole rectangle instead of moving it.
  machine_.ScrollWindowDown(0, kWindow, text_attribute_);
  DrawTitle();
}

void ScreenWriter::ScrollWindowUp() {
  machine_.ScrollWindowUp(1, kWindow, text_attribute_);
}

void ScreenWriter::ScrollWindowDown() {
  machine_.ScrollWindowDown(1, kWindow, text_attribute_);
}

void ScreenWriter::DrawTitle() {
  for (int column = 0; column < platform::kColumns; ++column) {
    Place(kTitleRow, column);
    PutCell(title_line_[column], kBarAttribute);
  }
}

void ScreenWriter::RefreshStatus(int top_line, int horizontal_offset) {
  WriteDigits(std::span(status_line_).subspan(kLineDigitsColumn, kLineDigits), top_line + 1);
  WriteDigits(std::span(status_line_).subspan(kColumnDigitsColumn, kColumnDigits),
              horizontal_offset + 1);
  DrawStatus();
}

void ScreenWriter::DrawStatus() {
  // On the direct path Place leaves the visible cursor alone, so this parks it on row 23; on the
  // firmware path the loop below moves it along row 24.
  machine_.SetCursorPosition(kLastWindowRow, 0);
  for (int column = 0; column < platform::kColumns; ++column) {
    Place(kStatusRow, column);
    PutCell(status_line_[column], kBarAttribute);
  }
}

}  // namespace foliant::screen
