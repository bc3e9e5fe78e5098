/*
 * Runs terminal output byte by byte through a state machine that moves a cursor, changes a pen and
 * fills a grid of cells, then checks that grid against the machine's own. Plain bytes pass through
 * Ground to Put, where glyphs enter cells_; the bytes of a CSI or OSC sequence gather in sequence_
 * until its end hands them to Csi or Osc. Line feeds, late wraps and the scroll sequences share
 * ScrollRegion, which works within top_ and bottom_. CompareWithGrid works out the cell expected
 * for each machine cell and passes both sides through Shown, so that only visible differences
 * count.
 */
#include "terminal_model/terminal_screen.h"

#include <algorithm>
#include <cstdlib>

#include "cp437/cp437.h"

namespace foliant::testing {

namespace {

// Splits a sequence's parameters at ';' or ':' and skips other characters, so "?25" gives {25} and
// "38:5:196" gives {38, 5, 196}. An empty field counts as 0: ";5" gives {0, 5}.
std::vector<int> Numbers(std::string_view text) {
  std::vector<int> numbers(1, 0);
  bool any = false;
  for (char c : text) {
    if (c == ';' || c == ':') {
      numbers.push_back(0);
    } else if (c >= '0' && c <= '9') {
      numbers.back() = numbers.back() * 10 + (c - '0');
      any = true;
    }
  }
  // No digit and no separator means no parameters at all, which Sgr and the title commands test
  // for with empty(). A lone ";" still gives {0, 0}.
  if (!any && numbers.size() == 1) {
    numbers.clear();
  }
  return numbers;
}

// A 0 counts as left out, as terminals take it for counts and positions: ESC [ 0 A moves up one
// row, and ESC [ ; 5 H goes to row 1, column 5.
int NumberAt(const std::vector<int>& numbers, std::size_t index, int fallback) {
  return index < numbers.size() && numbers[index] != 0 ? numbers[index] : fallback;
}

// For the difference messages only; a colour of -1 there is the terminal's default.
std::string Describe(const ScreenCell& cell) {
  std::string text = "'";
  cp437::AppendUtf8(text, cell.glyph);
  text += "' fg " + std::to_string(cell.foreground) + " bg " + std::to_string(cell.background);
  if (cell.bold) {
    text += " bold";
  }
  if (cell.blink) {
    text += " blink";
  }
  if (cell.reverse) {
    text += " reverse";
  }
  if (cell.underline) {
    text += " underline";
  }
  return text;
}

}  // namespace

// Every column starts as reported, so a screen filled by Feed alone is known throughout;
// FromCapture lowers the counts row by row. bottom_ is the region's last row itself, not one past
// it.
TerminalScreen::TerminalScreen(int rows, int columns)
    : rows_(rows),
      columns_(columns),
      cells_(static_cast<std::size_t>(rows * columns)),
      reported_(static_cast<std::size_t>(rows), columns),
      bottom_(rows - 1) {}

bool TerminalScreen::Reported(int row, int column) const {
  return column < reported_[static_cast<std::size_t>(row)];
}

const ScreenCell& TerminalScreen::At(int row, int column) const {
  return cells_[static_cast<std::size_t>(row * columns_ + column)];
}

std::string TerminalScreen::RowText(int row) const {
  std::string text;
  for (int column = 0; column < columns_; ++column) {
    cp437::AppendUtf8(text, At(row, column).glyph);
  }
  return text;
}

std::string TerminalScreen::Text() const {
  std::string text;
  for (int row = 0; row < rows_; ++row) {
    text += RowText(row) + "\n";
  }
  return text;
}

// Feeds each captured line by itself with the cursor set to the start of its row. The newlines are
// never fed, so the capture's line ends cannot scroll the screen, while the pen and the SO shift
// last from line to line.
TerminalScreen TerminalScreen::FromCapture(std::string_view capture, int rows, int columns) {
  TerminalScreen screen(rows, columns);
  // tmux marks the cells of the line-drawing set with SO in a capture.
  screen.g1_line_drawing_ = true;
  int row = 0;
  std::size_t start = 0;
  // The <= lets the empty text after a final newline count as a row with nothing reported; start
  // then passes the size and the loop ends. Rows the capture never reaches keep their default
  // blanks as fully reported.
  while (start <= capture.size() && row < rows) {
    std::size_t end = capture.find('\n', start);
    if (end == std::string_view::npos) {
      end = capture.size();
    }
    screen.row_ = row;
    screen.column_ = 0;
    // A full row leaves a wrap pending, which would push the next line's first glyph one row too
    // far down.
    screen.wrap_pending_ = false;
    screen.Feed(capture.substr(start, end - start));
    // While a wrap is pending, column_ still names the last column, one less than the number of
    // cells written; otherwise column_ is that number.
    screen.reported_[static_cast<std::size_t>(row)] =
        screen.wrap_pending_ ? columns : screen.column_;
    ++row;
    start = end + 1;
  }
  return screen;
}

// The state, the gathered sequence and a half-read UTF-8 character live in members, so output may
// be cut anywhere between two calls.
void TerminalScreen::Feed(std::string_view bytes) {
  for (char c : bytes) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte == 0x18 || byte == 0x1A) {  // CAN and SUB end any sequence
      state_ = State::kGround;
      continue;
    }
    switch (state_) {
      case State::kGround:
        Ground(byte);
        break;
      case State::kEscape:
        // Set first, so that a byte not handled below ends the escape and text goes on after it;
        // the longer sequences set their own state again.
        state_ = State::kGround;
        if (byte == '[') {
          state_ = State::kCsi;
          sequence_.clear();
        } else if (byte == ']') {
          state_ = State::kOsc;
          sequence_.clear();
        } else if (byte == '(' || byte == ')') {
          state_ = State::kCharset;
          // The set's name comes only with the next byte, so which of G0 and G1 it is for has to
          // be remembered.
          designating_g1_ = byte == ')';
        } else if (byte == 'D') {  // IND - Index
          LineFeed();
        } else if (byte == 'E') {  // NEL - Next Line
          column_ = 0;
          LineFeed();
        } else if (byte == 'M') {  // RI - Reverse Index
          ReverseLineFeed();
        } else if (byte == '7') {  // DECSC - Save Cursor (place and rendition)
          saved_ = Saved{row_, column_, pen_};
        } else if (byte == '8') {  // DECRC - Restore Cursor
          // With nothing saved before, Saved's defaults take the cursor home with a plain pen.
          row_ = saved_.row;
          column_ = saved_.column;
          pen_ = saved_.pen;
          wrap_pending_ = false;
        }
        break;
      case State::kCsi:
        // A byte from 40h to 7Eh ends the sequence and names the command; what comes before it, a
        // leading '?' included, is kept for Csi to read.
        if (byte >= 0x40 && byte <= 0x7E) {
          state_ = State::kGround;
          Csi(static_cast<char>(byte));
        } else {
          sequence_.push_back(c);
        }
        break;
      case State::kOsc:
        if (byte == 0x07) {
          state_ = State::kGround;
          Osc();
        } else if (byte == 0x1B) {
          // ESC starts the two-byte end of the string, ESC \. The byte after it is swallowed in
          // kOscEscape, so the backslash is not drawn.
          state_ = State::kOscEscape;
        } else {
          sequence_.push_back(c);
        }
        break;
      case State::kOscEscape:
        state_ = State::kGround;
        Osc();
        break;
      case State::kCharset:
        // Only '0' selects line drawing; any other name, such as 'B' for ASCII, turns it off for
        // that set.
        state_ = State::kGround;
        (designating_g1_ ? g1_line_drawing_ : g0_line_drawing_) = byte == '0';
        break;
    }
  }
}

void TerminalScreen::Ground(uint8_t byte) {
  // Each continuation byte adds six bits. For E2 94 80 the lead leaves 2, then 94h makes it 94h
  // and 80h makes it 2500h, which is put as one glyph.
  if (utf8_left_ > 0 && (byte & 0xC0) == 0x80) {
    utf8_code_ = (utf8_code_ << 6) | (byte & 0x3F);
    if (--utf8_left_ == 0) {
      Put(utf8_code_);
    }
    return;
  }
  // Any other byte drops an unfinished character without drawing it, and is then handled for
  // itself.
  utf8_left_ = 0;
  if (byte >= 0xC0) {
    utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    // Keeps the lead byte's own bits: the mask is 1Fh, 0Fh or 07h for one, two or three bytes to
    // follow.
    utf8_code_ = byte & (0x3F >> utf8_left_);
    return;
  }
  switch (byte) {
    case 0x1B:
      state_ = State::kEscape;
      return;
    case 0x0D:
      column_ = 0;
      wrap_pending_ = false;
      return;
    case 0x0A:
      LineFeed();
      return;
    case 0x08:
      column_ = std::max(column_ - 1, 0);
      wrap_pending_ = false;
      return;
    case 0x09:  // HT: to the next of the tab stops every 8 columns, or the last column
      // From column 0 or 7 the cursor goes to 8, and from 8 to 16. The cells passed over are left
      // as they are.
      column_ = std::min((column_ / 8 + 1) * 8, columns_ - 1);
      wrap_pending_ = false;
      return;
    case 0x07:
      ++bells_;
      return;
    case 0x0E:  // SO: the G1 set
    case 0x0F:  // SI: the G0 set
      shifted_ = byte == 0x0E;
      return;
    default:
      break;
  }
  // What is left of the controls, DEL and continuation bytes without a lead are counted, not
  // drawn.
  if (byte < 0x20 || byte == 0x7F || byte >= 0x80) {
    ++stray_controls_;
    return;
  }
  // VT100's line-drawing set (DEC special graphics) for 60h-7Eh.
  static constexpr char32_t kLineDrawing[] = {
      U'\u25C6', U'\u2592', U'\u2409', U'\u240C', U'\u240D', U'\u240A', U'\u00B0', U'\u00B1',
      U'\u2424', U'\u240B', U'\u2518', U'\u2510', U'\u250C', U'\u2514', U'\u253C', U'\u23BA',
      U'\u23BB', U'\u2500', U'\u23BC', U'\u23BD', U'\u251C', U'\u2524', U'\u2534', U'\u252C',
      U'\u2502', U'\u2264', U'\u2265', U'\u03C0', U'\u2260', U'\u00A3', U'\u00B7'};
  // The upper bound keeps the index within the table's 31 entries: 'q' is 71h, entry 17, the
  // horizontal line U+2500.
  if ((shifted_ ? g1_line_drawing_ : g0_line_drawing_) && byte >= 0x60 && byte < 0x7F) {
    ++line_drawing_written_;
    Put(kLineDrawing[byte - 0x60]);
    return;
  }
  Put(byte);
}

void TerminalScreen::Put(char32_t glyph) {
  // Checked again on the decoded character, since UTF-8 can carry a control too: C2 9B decodes to
  // 9Bh.
  if (glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) {
    ++stray_controls_;
    return;
  }
  // The wrap waits for the next glyph, so filling the screen's last cell does not scroll by
  // itself.
  if (wrap_pending_) {
    column_ = 0;
    LineFeed();
  }
  last_glyph_ = glyph;
  // The pen holds the colours and renditions; its own glyph stays a space and is replaced here.
  ScreenCell cell = pen_;
  cell.glyph = glyph;
  cells_[static_cast<std::size_t>(row_ * columns_ + column_)] = cell;
  ++glyphs_written_;
  if (column_ + 1 < columns_) {
    ++column_;
  } else {
    wrap_pending_ = true;
  }
}

// At the scroll region's bottom row the region scrolls; below it the cursor
// stops at the screen's last row.
void TerminalScreen::LineFeed() {
  // The column is kept; callers that want a new line's start set column_ to 0 first.
  wrap_pending_ = false;
  if (row_ == bottom_) {
    ScrollRegion(1);
  } else if (row_ + 1 < rows_) {
    ++row_;
  }
}

// The mirror of LineFeed: only the region's top row scrolls, and above the region the cursor stops
// at row 0.
void TerminalScreen::ReverseLineFeed() {
  wrap_pending_ = false;
  if (row_ == top_) {
    ScrollRegion(-1);
  } else if (row_ > 0) {
    --row_;
  }
}

void TerminalScreen::ScrollRegion(int lines) {
  const int height = bottom_ - top_ + 1;
  // Keeps both copies inside the region. At the full height nothing is left to copy and the fill
  // blanks every row; lines_scrolled_ counts the clamped number.
  lines = std::clamp(lines, -height, height);
  ScreenCell blank;
  blank.background = pen_.background;
  const auto row_start = [this](int row) {
    return cells_.begin() + static_cast<std::ptrdiff_t>(row) * columns_;
  };
  if (lines > 0) {
    std::copy(row_start(top_ + lines), row_start(bottom_ + 1), row_start(top_));
    std::fill(row_start(bottom_ + 1 - lines), row_start(bottom_ + 1), blank);
  } else if (lines < 0) {
    // Copied from the end because the rows move down over themselves; a forward copy would
    // overwrite rows not yet read. With rows 1 to 23 and lines -2, rows 1 to 21 move to 3 to 23.
    std::copy_backward(row_start(top_), row_start(bottom_ + 1 + lines), row_start(bottom_ + 1));
    std::fill(row_start(top_), row_start(top_ - lines), blank);
  }
  lines_scrolled_ += std::abs(lines);
}

// DECSTBM: a region of two rows at least, else nothing changes; the cursor
// goes home.
void TerminalScreen::SetRegion(const std::vector<int>& numbers) {
  // Turns 1-based rows into 0-based ones: 2;24 gives 1 and 23. Without numbers the region is the
  // whole screen again.
  const int top = NumberAt(numbers, 0, 1) - 1;
  const int bottom = std::min(NumberAt(numbers, 1, rows_), rows_) - 1;
  if (top >= bottom) {
    return;
  }
  top_ = top;
  bottom_ = bottom;
  row_ = 0;
  column_ = 0;
}

void TerminalScreen::Csi(char final_byte) {
  const bool private_mode = !sequence_.empty() && sequence_[0] == '?';
  const std::vector<int> numbers = Numbers(sequence_);
  wrap_pending_ = false;
  switch (final_byte) {
    case 'H':
    case 'f':
      // Positions come 1-based and are clamped, so a program may ask for 999;999 to reach the
      // bottom right corner.
      row_ = std::clamp(NumberAt(numbers, 0, 1) - 1, 0, rows_ - 1);
      column_ = std::clamp(NumberAt(numbers, 1, 1) - 1, 0, columns_ - 1);
      return;
    case 'A':
      row_ = std::max(row_ - NumberAt(numbers, 0, 1), 0);
      return;
    case 'B':
      row_ = std::min(row_ + NumberAt(numbers, 0, 1), rows_ - 1);
      return;
    case 'C':
      column_ = std::min(column_ + NumberAt(numbers, 0, 1), columns_ - 1);
      return;
    case 'D':
      column_ = std::max(column_ - NumberAt(numbers, 0, 1), 0);
      return;
    case 'G':
      column_ = std::clamp(NumberAt(numbers, 0, 1) - 1, 0, columns_ - 1);
      return;
    case 'd':
      row_ = std::clamp(NumberAt(numbers, 0, 1) - 1, 0, rows_ - 1);
      return;
    case 'J': {
      const int mode = numbers.empty() ? 0 : numbers[0];
      const std::size_t from = mode == 0 ? static_cast<std::size_t>(row_ * columns_ + column_) : 0;
      ScreenCell blank;
      // Erased cells take only the pen's background: after ESC [ 44 m they are blanks on colour 4,
      // without its bold or underline.
      blank.background = pen_.background;
      std::fill(cells_.begin() + static_cast<long>(from), cells_.end(), blank);
      return;
    }
    case 'K': {
      ScreenCell blank;
      blank.background = pen_.background;
      for (int column = column_; column < columns_; ++column) {
        cells_[static_cast<std::size_t>(row_ * columns_ + column)] = blank;
      }
      return;
    }
    case 'r':  // DECSTBM - Set Top and Bottom Margins (with '?': restore modes)
      // The form with '?' lists mode numbers, which must not be taken for rows.
      if (!private_mode) {
        SetRegion(numbers);
      }
      return;
    case 'b':  // REP - Repeat the preceding graphic character
      // Repeats go through Put, so they advance, wrap and count as written text does. Until a
      // first glyph is written last_glyph_ is 0 and nothing is repeated.
      for (int i = NumberAt(numbers, 0, 1); i > 0 && last_glyph_ != 0; --i) {
        Put(last_glyph_);
      }
      return;
    case 'S':  // SU - Scroll Up
      ScrollRegion(NumberAt(numbers, 0, 1));
      return;
    case 'T':  // SD - Scroll Down (with five numbers: a mouse report)
      if (numbers.size() <= 1) {
        ScrollRegion(-NumberAt(numbers, 0, 1));
      }
      return;
    case 'm':
      if (!private_mode) {
        Sgr(numbers);
      }
      return;
    case 'h':
    case 'l':
      // One sequence may switch several modes, as ESC [ ? 12 ; 25 h does, so the whole list is
      // searched for 25, the cursor's.
      if (private_mode && std::find(numbers.begin(), numbers.end(), 25) != numbers.end()) {
        cursor_visible_ = final_byte == 'h';
      }
      return;
    case 't':
      // 22 pushes the title and 23 pops it, so a program can put back the title it found; a pop
      // from an empty stack leaves the title alone.
      if (!numbers.empty() && numbers[0] == 22) {
        titles_.push_back(title_);
      } else if (!numbers.empty() && numbers[0] == 23 && !titles_.empty()) {
        title_ = titles_.back();
        titles_.pop_back();
      }
      return;
    default:
      return;
  }
}

// Numbers apply from left to right, so 0;1 clears the pen and then sets bold, while 1;0 ends
// plain.
void TerminalScreen::Sgr(const std::vector<int>& numbers) {
  if (numbers.empty()) {
    pen_ = ScreenCell{};
    return;
  }
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int n = numbers[i];
    if (n == 0) {
      pen_ = ScreenCell{};
    } else if (n == 1) {
      pen_.bold = true;
    } else if (n == 4) {
      pen_.underline = true;
    } else if (n == 5) {
      pen_.blink = true;
    } else if (n == 7) {
      pen_.reverse = true;
    } else if (n == 22) {
      pen_.bold = false;
    } else if (n == 24) {
      pen_.underline = false;
    } else if (n == 25) {
      pen_.blink = false;
    } else if (n == 27) {
      pen_.reverse = false;
    } else if (n >= 30 && n <= 37) {
      pen_.foreground = n - 30;
    } else if (n == 39) {
      pen_.foreground = -1;
    } else if (n >= 40 && n <= 47) {
      pen_.background = n - 40;
    } else if (n == 49) {
      pen_.background = -1;
    } else if (n >= 90 && n <= 97) {
      // The bright colours follow the first eight in the palette: 91 gives entry 9.
      pen_.foreground = n - 90 + 8;
    } else if (n >= 100 && n <= 107) {
      pen_.background = n - 100 + 8;
    } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
      (n == 38 ? pen_.foreground : pen_.background) = numbers[i + 2];
      // Skips the 5 and the palette entry just used. In 38;5;196 the 5 would otherwise be read as
      // blink.
      i += 2;
    }
  }
}

void TerminalScreen::Osc() {
  const std::size_t separator = sequence_.find(';');
  if (separator == std::string::npos) {
    return;
  }
  const std::string command = sequence_.substr(0, separator);
  if (command == "0" || command == "2") {
    // Only the first ';' separates, so "2;a;b" sets the title "a;b".
    title_ = sequence_.substr(separator + 1);
  }
}

ScreenCell ExpectedCell(platform::Cell cell, terminal::ColourDepth depth) {
  const terminal::TerminalStyle style = terminal::StyleOf(cell.attribute, depth);
  ScreenCell expected;
  // A hidden character is expected as a default cell, with neither its glyph nor its colours.
  if (style.hidden) {
    return expected;
  }
  expected.glyph = cp437::Cp437Glyph(cell.character);
  expected.foreground = style.foreground;
  expected.background = style.background;
  expected.bold = style.bold;
  expected.blink = style.blink;
  expected.reverse = style.reverse;
  expected.underline = style.underline;
  return expected;
}

// Lets blanks that differ only in what cannot be seen compare equal: a bold space in colour 7 on 1
// becomes a plain one on 1. A reversed space is kept, since its foreground shows.
ScreenCell Shown(const ScreenCell& cell) {
  if (cell.glyph != U' ' || cell.reverse || cell.underline) {
    return cell;
  }
  ScreenCell blank;
  blank.background = cell.background;
  return blank;
}

// The rows asked for must lie within the grid, and the screen must hold them at top and left, as
// the cells are read without a range check.
std::string CompareWithGrid(const TerminalScreen& screen,
                            std::span<const platform::Cell, platform::kCellCount> grid,
                            terminal::ColourDepth depth,
                            int first_row,
                            int rows,
                            int top,
                            int left) {
  std::string differences;
  int count = 0;
  const auto note = [&](int row, int column, const ScreenCell& shown, const ScreenCell& expected) {
    // All differences are counted but only the first eight described, which keeps a wholly wrong
    // screen readable; with 11, the last line says "... 3 more".
    if (++count <= 8) {
      differences += "row " + std::to_string(row) + " column " + std::to_string(column) +
                     ": shows " + Describe(shown) + ", expected " + Describe(expected) + "\n";
    }
  };
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < platform::kColumns; ++column) {
      const platform::Cell cell =
          grid[static_cast<std::size_t>((first_row + row) * platform::kColumns + column)];
      const ScreenCell expected = Shown(ExpectedCell(cell, depth));
      const ScreenCell shown = Shown(screen.At(top + row, left + column));
      // A cell that the capture left out passes only where a plain blank is expected, whatever its
      // background; a missing glyph there is still a difference.
      if (shown == expected ||
          (!screen.Reported(top + row, left + column) && expected.glyph == U' ' &&
           !expected.reverse && !expected.underline)) {
        continue;
      }
      note(top + row, left + column, shown, expected);
    }
  }
  // Around a centred grid, the terminal's own blanks.
  if (top > 0 || left > 0) {
    const ScreenCell blank = Shown(ScreenCell{});
    for (int row = 0; row < screen.rows(); ++row) {
      for (int column = 0; column < screen.columns(); ++column) {
        const bool inside =
            row >= top && row < top + rows && column >= left && column < left + platform::kColumns;
        if (!inside && !(Shown(screen.At(row, column)) == blank)) {
          note(row, column, Shown(screen.At(row, column)), blank);
        }
      }
    }
  }
  if (count > 8) {
    differences += "... " + std::to_string(count - 8) + " more\n";
  }
  return differences;
}

}  // namespace foliant::testing
