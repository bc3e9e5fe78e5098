/*
 * Prices the drawing of one screen over another in bytes, without sending any. ModelScreenOf turns
 * a machine grid into glyphs and renditions relative to the commonest look of the window and of
 * the bar; FirstScreenBound and ChangeBound run Draw on such screens. Draw carries a simulated
 * cursor and rendition, passed by reference, through Move and SgrCost, so the price of a cell
 * depends on what was drawn before it. ChangeBound compares overwriting, a line scroll either way
 * and a blanked window, and must call Start before each attempt because Draw leaves both changed.
 */
#include "byte_bound.h"

#include <algorithm>
#include <string>
#include <vector>

#include "cp437/cp437.h"

namespace foliant::bench {

namespace {

using terminal::TerminalStyle;

constexpr int kColumns = platform::kColumns;
constexpr int kRows = platform::kRows;
// Rows count from 0 here, so 1 to 23 are the terminal's rows 2 to 24; the rows above and below do
// not scroll.
constexpr int kWindowTop = 1;
constexpr int kWindowBottom = 23;
// The break-even point for one-byte glyphs in an unchanged rendition: four of them cost 4 bytes,
// as does CSI 4 C, while a gap of five is cheaper to jump.
constexpr int kLongestRewrite = 4;

int Digits(int value) {
  return static_cast<int>(std::to_string(value).size());
}

// A blank may have any background. Its foreground, bold and blink do not show, which is why they
// are not asked about.
bool IsBlank(const ModelCell& cell) {
  return cell.glyph == U' ' && !cell.style.reverse && !cell.style.underline;
}

// Whether text in the rendition shows the cell.
bool Writes(const TerminalStyle& style, const ModelCell& cell) {
  if (IsBlank(cell)) {
    // A space after bold text on the same background thus needs no SGR, but reverse or underline
    // would be visible on it.
    return style.background == cell.style.background && !style.reverse && !style.underline;
  }
  return style == cell.style;
}

// The length of one colour's SGR parameter, without the semicolon that joins it to the next. A
// negative colour is the terminal's default.
int ColourLength(int colour, bool foreground) {
  if (colour < 0) {
    return 2;  // 39, 49
  }
  if (colour < 16) {
    // The bright colours 8 to 15 are 90 to 97 as foreground but 100 to 107 as background: colour
    // 12 takes 2 digits in the one case and 3 in the other.
    return colour < 8 || foreground ? 2 : 3;  // 3n 4n 9n 10n
  }
  return 5 + Digits(colour);  // 38;5;n
}

// The shortest SGR from one rendition to another: the differences, or a
// reset and the whole of the new one.
int SgrCost(const TerminalStyle& from, const TerminalStyle& to) {
  if (from == to) {
    return 0;
  }
  if (to == TerminalStyle{}) {
    return 3;  // CSI m
  }
  std::vector<int> changes;
  std::vector<int> reset = {1};  // 0
  const std::pair<bool, bool> flags[] = {{from.bold, to.bold},
                                         {from.blink, to.blink},
                                         {from.reverse, to.reverse},
                                         {from.underline, to.underline}};
  for (const auto& [was, wanted] : flags) {
    if (wanted) {
      reset.push_back(1);
    }
    if (was != wanted) {
      // Switching a flag on takes one digit (1, 4, 5, 7), switching it off two (22, 24, 25, 27).
      changes.push_back(wanted ? 1 : 2);
    }
  }
  // Default colours are left out of the reset list, since the leading 0 has already restored them.
  if (to.foreground >= 0) {
    reset.push_back(ColourLength(to.foreground, true));
  }
  if (to.background >= 0) {
    reset.push_back(ColourLength(to.background, false));
  }
  if (from.foreground != to.foreground) {
    changes.push_back(ColourLength(to.foreground, true));
  }
  if (from.background != to.background) {
    changes.push_back(ColourLength(to.background, false));
  }
  const auto length = [](const std::vector<int>& parameters) {
    // CSI and the final m make 3 bytes, and n parameters need n - 1 semicolons. Bold on with the
    // default background, CSI 1;49 m, is 3 + 1 + 1 + 2 = 7.
    int total = 3 + static_cast<int>(parameters.size()) - 1;
    for (const int parameter : parameters) {
      total += parameter;
    }
    return total;
  };
  // From bold, blinking, underlined default text to plain colour 4, the differences 22;25;24;34
  // cost 14 bytes and the reset 0;34 costs 7.
  return std::min(length(changes), length(reset));
}

// The rendition that writes a cell, and what changing to it costs.
TerminalStyle StyleFor(const TerminalStyle& current, const ModelCell& cell) {
  // Keeping a rendition that already shows the cell also delays the SGR, which the next cell may
  // then not need either.
  if (Writes(current, cell)) {
    return current;
  }
  return cell.style;
}

int GlyphBytes(char32_t glyph) {
  return glyph < 0x80 ? 1 : glyph < 0x800 ? 2 : 3;
}

struct Cursor {
  int row = 0;
  int column = 0;
  bool waiting = false;  // after the 80th cell of the row
};

int AbsoluteMove(int row, int column) {
  if (row == 0 && column == 0) {
    return 3;  // CSI H
  }
  // The terminal counts from 1. Row 4, column 11 is CSI 5;12 H, 3 + 1 + 1 + 2 = 7 bytes; row 9,
  // column 0 is CSI 10 H, 5 bytes.
  return 3 + Digits(row + 1) + (column > 0 ? 1 + Digits(column + 1) : 0);
}

// The count must be positive; a count of one is left out of the sequence, which saves its digit.
int CountedMove(int count) {
  return count == 1 ? 3 : 3 + Digits(count);
}

// Relative vertical moves stop at the window's margins, so none crosses one.
int VerticalMove(int from, int to) {
  if (from == to) {
    return 0;
  }
  if (to > from) {
    if (from <= kWindowBottom && to > kWindowBottom) {
      // Negative means that no relative move exists, and Move then falls back on the absolute one.
      // A line feed on the window's last row would scroll it instead of leaving it.
      return -1;
    }
    // Three rows down are three line feeds, 3 bytes; ten rows down are CSI 10 B, 5 bytes.
    return std::min(to - from, CountedMove(to - from));
  }
  if (from >= kWindowTop && to < kWindowTop) {
    return -1;
  }
  return CountedMove(from - to);
}

int HorizontalMove(int from, int to) {
  if (from == to) {
    return 0;
  }
  if (to == 0) {
    return 1;
  }
  if (to < from) {
    return std::min(from - to, CountedMove(from - to));
  }
  return std::min(CountedMove(to - from), 1 + CountedMove(to));
}

int Move(const Cursor& from, int row, int column) {
  if (!from.waiting && from.row == row && from.column == column) {
    return 0;
  }
  // The absolute move is possible from anywhere, so there is a price even when the relative path
  // is ruled out.
  int best = AbsoluteMove(row, column);
  Cursor start = from;
  int prefix = 0;
  if (from.waiting) {
    // The wrap is free only where the next glyph lands at the start of the row below. On the
    // window's last row it would scroll the window, and below the screen's last row there is
    // nothing.
    if (row == from.row + 1 && column == 0 && from.row != kWindowBottom && from.row + 1 < kRows) {
      return 0;
    }
    prefix = 1;  // CR
    // The carriage return ends the wait and puts the relative path at column 0 of the same row.
    // Waiting on row 11, row 12 column 3 costs 1 + 1 + 4 = 6 bytes, against 7 for CSI 13;4 H.
    start = Cursor{from.row, 0, false};
  }
  const int vertical = VerticalMove(start.row, row);
  if (vertical >= 0) {
    best = std::min(best, prefix + vertical + HorizontalMove(start.column, column));
  }
  return best;
}

// Draws the cells of `to` that `shown` lacks, row by row, by the model's
// rules; returns the bytes, and leaves the cursor and rendition where the
// drawing does.
int Draw(const ModelScreen& shown_screen,
         const ModelScreen& to,
         Cursor& cursor,
         TerminalStyle& style) {
  int cost = 0;
  const auto put = [&](int row, int column, const ModelCell& cell) {
    const TerminalStyle wanted = StyleFor(style, cell);
    cost += SgrCost(style, wanted) + GlyphBytes(cell.glyph);
    style = wanted;
    // After the last column the cursor stays on that cell and waits, as a terminal does until the
    // next glyph makes it wrap.
    cursor = column + 1 < kColumns ? Cursor{row, column + 1, false} : Cursor{row, column, true};
  };
  for (int row = 0; row < kRows; ++row) {
    const ModelCell* shown = shown_screen.cells.data() + row * kColumns;
    const ModelCell* wanted = to.cells.data() + row * kColumns;
    std::vector<int> changed;
    for (int column = 0; column < kColumns; ++column) {
      // Cells differ by rendition as well as by glyph, so a letter that only changes colour is
      // drawn again.
      if (!(shown[column] == wanted[column])) {
        changed.push_back(column);
      }
    }
    if (changed.empty()) {
      continue;
    }
    int tail = kColumns;
    // Finds where the row's closing run of identical blanks starts: 0 for a row that is blank
    // throughout, kColumns when the last cell is not blank.
    while (tail > 0 && IsBlank(wanted[tail - 1]) && wanted[tail - 1] == wanted[kColumns - 1]) {
      --tail;
    }
    int erase_at = kColumns;
    // The first changed column inside the tail is where one CSI K replaces the remaining spaces.
    // If the old text filled columns 0 to 59 and the new one fills 0 to 19, the erase is at column
    // 20; an unchanged tail needs none.
    for (const int column : changed) {
      if (column >= tail) {
        erase_at = column;
        break;
      }
    }
    std::size_t i = 0;
    while (i < changed.size() && changed[i] < erase_at) {
      int column = changed[i];
      cost += Move(cursor, row, column);
      put(row, column, wanted[column]);
      ++i;
      // The test counts the unchanged cells between two changes: columns 10 and 15 have four
      // between them and are drawn in one go, 10 and 16 have five and cost a move.
      while (i < changed.size() && changed[i] < erase_at &&
             changed[i] - column - 1 <= kLongestRewrite && !cursor.waiting) {
        // The loop runs up to and including the next changed cell, and the unchanged ones on the
        // way pay for their renditions too.
        for (++column; column <= changed[i]; ++column) {
          put(row, column, wanted[column]);
        }
        column = changed[i];
        ++i;
      }
    }
    if (erase_at < kColumns) {
      cost += Move(cursor, row, erase_at);
      // The erase fills with the current background, so the rendition has to suit the blank before
      // CSI K is counted.
      const TerminalStyle wanted_style = StyleFor(style, wanted[erase_at]);
      cost += SgrCost(style, wanted_style) + 3;  // CSI K
      style = wanted_style;
      cursor = Cursor{row, erase_at, false};
    }
  }
  return cost;
}

// Where a program that drew the old screen row by row stands: at its cursor,
// in the rendition of the cell before it.
void Start(const ModelScreen& from, Cursor& cursor, TerminalStyle& style) {
  cursor = Cursor{from.cursor.row, from.cursor.column, false};
  // With the cursor at column 0 this is the last cell of the row above; the clamp keeps the top
  // left corner from giving index -1.
  const int at = std::max(from.cursor.row * kColumns + from.cursor.column - 1, 0);
  style = from.cells[static_cast<std::size_t>(at)].style;
}

ModelScreen Scrolled(const ModelScreen& from, int lines, const TerminalStyle& style) {
  ModelScreen scrolled = from;
  ModelCell blank;
  blank.style.background = style.background;
  for (int row = kWindowTop; row <= kWindowBottom; ++row) {
    // Positive lines move the text up, as row r takes row r + lines. Rows whose source lies
    // outside the window become blank in the given background, and rows outside the window stay as
    // they were.
    const int source = row + lines;
    for (int column = 0; column < kColumns; ++column) {
      scrolled.cells[static_cast<std::size_t>(row * kColumns + column)] =
          source >= kWindowTop && source <= kWindowBottom
              ? from.cells[static_cast<std::size_t>(source * kColumns + column)]
              : blank;
    }
  }
  return scrolled;
}

bool RowsMoved(const ModelScreen& from, const ModelScreen& to, int lines) {
  for (int row = kWindowTop; row <= kWindowBottom; ++row) {
    const int source = row + lines;
    // Rows that the scroll uncovers have no source and are not compared; Draw prices them
    // afterwards, along with any change in the rows outside the window.
    if (source < kWindowTop || source > kWindowBottom) {
      continue;
    }
    for (int column = 0; column < kColumns; ++column) {
      if (!(to.cells[static_cast<std::size_t>(row * kColumns + column)] ==
            from.cells[static_cast<std::size_t>(source * kColumns + column)])) {
        return false;
      }
    }
  }
  return true;
}

}  // namespace

ModelScreen ModelScreenOf(std::span<const platform::Cell, platform::kCellCount> grid,
                          platform::CursorPosition cursor) {
  std::vector<std::pair<TerminalStyle, int>> window_styles;
  const auto tally = [](std::vector<std::pair<TerminalStyle, int>>& tallies,
                        const TerminalStyle& style) {
    for (auto& [seen, count] : tallies) {
      if (seen == style) {
        ++count;
        return;
      }
    }
    tallies.emplace_back(style, 1);
  };
  const auto most = [](const std::vector<std::pair<TerminalStyle, int>>& tallies) {
    TerminalStyle best;
    int best_count = 0;
    for (const auto& [style, count] : tallies) {
      // A tie goes to the style met first, and an empty tally leaves the default style.
      if (count > best_count) {
        best = style;
        best_count = count;
      }
    }
    return best;
  };
  std::vector<std::pair<TerminalStyle, int>> bar_styles;
  for (int i = 0; i < platform::kCellCount; ++i) {
    const platform::Cell cell = grid[static_cast<std::size_t>(i)];
    const TerminalStyle style = terminal::StyleOf(cell.attribute, terminal::ColourDepth::k256);
    const int row = i / kColumns;
    if (row == kRows - 1) {
      tally(bar_styles, style);
    } else if (row >= kWindowTop && row <= kWindowBottom && cell.character != ' ') {
      tally(window_styles, style);
    }
  }
  const TerminalStyle window = most(window_styles);
  const TerminalStyle bar = most(bar_styles);
  ModelScreen screen;
  screen.cursor = cursor;
  for (int i = 0; i < platform::kCellCount; ++i) {
    const platform::Cell cell = grid[static_cast<std::size_t>(i)];
    TerminalStyle style = terminal::StyleOf(cell.attribute, terminal::ColourDepth::k256);
    ModelCell model{cp437::Cp437Glyph(cell.character), {}};
    if (style.hidden) {
      model.glyph = U' ';
    } else if (style == bar || (model.glyph == U' ' && style.background == bar.background)) {
      model.style.reverse = true;
    } else if (!(style == window)) {
      model.style = style;
      if (style.foreground == window.foreground) {
        // -1 stands for the terminal's default colour, which is the cheaper one to state.
        model.style.foreground = -1;
      }
      if (style.background == window.background) {
        model.style.background = -1;
      }
    }
    // Two blanks that differ only in foreground, bold or blink must compare equal, or Draw would
    // price an invisible change. Reversed and underlined blanks fail this test and keep their
    // style.
    if (IsBlank(model)) {
      const int background = model.style.background;
      model.style = TerminalStyle{};
      model.style.background = background;
    }
    screen.cells[static_cast<std::size_t>(i)] = model;
  }
  return screen;
}

int FirstScreenBound(const ModelScreen& screen) {
  const ModelScreen cleared;
  Cursor cursor;
  TerminalStyle style;
  return Draw(cleared, screen, cursor, style);
}

int ChangeBound(const ModelScreen& from, const ModelScreen& to) {
  Cursor cursor;
  TerminalStyle style;
  Start(from, cursor, style);
  int best = Draw(from, to, cursor, style);
  const TerminalStyle window;  // the rows a scroll empties take the window's look
  // A line down: to the window's last row, a line feed; a line up: to its
  // first row, a reverse index.
  for (const int lines : {1, -1}) {
    // The scroll is priced only if the rows that stay in the window match after the shift. Both
    // directions can pass, for example when the window is blank throughout.
    if (!RowsMoved(from, to, lines)) {
      continue;
    }
    Start(from, cursor, style);
    // The default rendition is set before the scroll, because the emptied row takes the background
    // current at that moment.
    int cost = SgrCost(style, window);
    style = window;
    const int edge = lines > 0 ? kWindowBottom : kWindowTop;
    // The scroll happens only at the edge: a line feed (1 byte) on the last row, a reverse index,
    // ESC M (2 bytes), on the first.
    cost += Move(cursor, edge, 0) + (lines > 0 ? 1 : 2);
    cursor = Cursor{edge, 0, false};
    cost += Draw(Scrolled(from, lines, window), to, cursor, style);
    best = std::min(best, cost);
  }
  // A page: the window blanked at once (CSI 23 S), then its new rows.
  Start(from, cursor, style);
  // CSI 23 S is 5 bytes and works from wherever the cursor stands, so no move is added.
  int cost = SgrCost(style, window) + 5;
  style = window;
  // A shift by all 23 rows leaves none with a source inside the window, so Draw starts from a
  // blank one.
  cost += Draw(Scrolled(from, kWindowBottom - kWindowTop + 1, window), to, cursor, style);
  return std::min(best, cost);
}

}  // namespace foliant::bench
