/*
 * Finds the cheapest byte sequence, counted in bytes, that takes a terminal's cursor to a given
 * cell, and writes it. The constructor turns the terminal's controls into single steps, counted
 * moves and an absolute move, noting which have the plain ANSI form so that they can be priced
 * without being built. Choose prices the absolute move first and replaces it only when a chain of
 * at most three relative parts is shorter. Append writes the chosen plan, while Cost returns its
 * price alone. Rows and columns are relative to an origin, which is added only where a sequence
 * names a position on the terminal itself.
 */
#include "hosts/terminal/terminal_moves.h"

#include <algorithm>
#include <charconv>

namespace foliant::terminal {

namespace {

// A step repeated, as long as that stays short.
constexpr std::size_t kLongestRepeat = 8;

void AppendNumber(int value, std::string& out) {
  char digits[12];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

// Counts decimal digits for a value that is not negative; 0 has one.
std::size_t Digits(int value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) {
    ++digits;
  }
  return digits;
}

std::string AnsiForm(int value, char final_byte) {
  std::string form = "\x1b[";
  AppendNumber(value, form);
  form += final_byte;
  return form;
}

}  // namespace

// The 3 is for ESC, the bracket and the final byte, so a value of 12 with offset 0 costs 5 bytes.
// Must take the same branch as Append, or the costs compared would not be those of the bytes
// written.
std::size_t CursorMoves::Counted::Length(int value) const {
  return ansi_final != 0 ? 3 + Digits(value + offset) : expand(value).size();
}

void CursorMoves::Counted::Append(int value, std::string& out) const {
  if (ansi_final != 0) {
    out += "\x1b[";
    AppendNumber(value + offset, out);
    out += ansi_final;
  } else {
    out += expand(value);
  }
}

CursorMoves::Counted CursorMoves::CountedOf(std::function<std::string(int)> expand,
                                            char final_byte,
                                            int offset) {
  Counted counted;
  // A control that is missing or expands to nothing yields an empty Counted, which CountedPart
  // turns into a part that is not valid.
  if (!expand || expand(1).empty()) {
    return counted;
  }
  counted.ansi_final = final_byte;
  counted.offset = offset;
  // Two probes, one of one digit and one of two, decide whether the control is the ANSI form. With
  // offset 1 the value 79 must come out as 80. One mismatch clears the final byte, and the
  // control's own expansion is used from then on.
  for (const int value : {1, 79}) {
    if (expand(value) != AnsiForm(value + offset, final_byte)) {
      counted.ansi_final = 0;
    }
  }
  // Moved last, because the probes above still call it.
  counted.expand = std::move(expand);
  return counted;
}

// The limit is on the total bytes, not the count: a 3-byte step may be repeated twice (6 bytes)
// but not three times (9). The part keeps a pointer to the step, which must therefore outlive it.
CursorMoves::Part CursorMoves::Repeated(const std::string& step, int count) {
  Part part;
  const std::size_t cost = step.size() * static_cast<std::size_t>(count);
  if (!step.empty() && cost <= kLongestRepeat) {
    part.step = &step;
    part.count = count;
    part.cost = cost;
  }
  return part;
}

CursorMoves::Part CursorMoves::CountedPart(const Counted& counted, int value) {
  Part part;
  if (!counted.empty()) {
    part.counted = &counted;
    part.count = value;
    part.cost = counted.Length(value);
  }
  return part;
}

// A part with neither pointer set writes nothing, so AppendPlan can walk the whole array whatever
// number of parts was filled.
void CursorMoves::Part::Append(std::string& out) const {
  if (step != nullptr) {
    for (int i = 0; i < count; ++i) {
      out += *step;
    }
  } else if (counted != nullptr) {
    counted->Append(count, out);
  }
}

CursorMoves::CursorMoves(const TerminalControls& controls)
    : move_cursor_(controls.move_cursor),
      cursor_home_(controls.home),
      carriage_return_(controls.to_line_start),
      up_(controls.up_one),
      down_(controls.down_one),
      left_(controls.left_one),
      right_(controls.right_one),
      index_(controls.scroll_line_forward),
      reverse_index_(controls.scroll_line_reverse),
      tab_(controls.horizontal_tab),
      tab_width_(controls.tab_width),
      up_by_(CountedOf(controls.up_by, 'A', 0)),
      down_by_(CountedOf(controls.down_by, 'B', 0)),
      left_by_(CountedOf(controls.left_by, 'D', 0)),
      right_by_(CountedOf(controls.right_by, 'C', 0)),
      to_column_(CountedOf(controls.move_to_column, 'G', 1)),
      to_row_(CountedOf(controls.move_to_row, 'd', 1)) {
  // The ANSI form is assumed only if three positions, with one-digit and two-digit numbers and the
  // home position among them, expand to exactly that.
  ansi_move_ = static_cast<bool>(move_cursor_);
  for (const auto& [row, column] : {std::pair{0, 0}, std::pair{4, 9}, std::pair{23, 79}}) {
    if (ansi_move_ && move_cursor_(row, column) != "\x1b[" + std::to_string(row + 1) + ";" +
                                                       std::to_string(column + 1) + "H") {
      ansi_move_ = false;
    }
  }
}

// CSI row ; column H, with the column left out for the first one (1 is its
// default) and both for the home position.
void CursorMoves::AppendAbsolute(int row, int column, std::string& out) const {
  row += origin_top_;
  column += origin_left_;
  if (ansi_move_) {
    out += "\x1b[";
    if (row > 0 || column > 0) {
      AppendNumber(row + 1, out);
    }
    if (column > 0) {
      out += ';';
      AppendNumber(column + 1, out);
    }
    out += 'H';
    return;
  }
  if (row == 0 && column == 0 && !cursor_home_.empty()) {
    out += cursor_home_;
    return;
  }
  out += move_cursor_(row, column);
}

// Mirrors AppendAbsolute branch by branch. Row 0, column 9 is ESC [ 1 ; 10 H, 7 bytes: the row has
// to be written once a column follows.
std::size_t CursorMoves::AbsoluteCost(int row, int column) const {
  row += origin_top_;
  column += origin_left_;
  if (ansi_move_) {
    return 3 + (row > 0 || column > 0 ? Digits(row + 1) : 0) +
           (column > 0 ? 1 + Digits(column + 1) : 0);
  }
  if (row == 0 && column == 0 && !cursor_home_.empty()) {
    return cursor_home_.size();
  }
  return move_cursor_(row, column).size();
}

// The shortest vertical part; false when there is none.
bool CursorMoves::Vertical(int from, int to, const ScrollRegion& region, Part& part) const {
  part = Part{};
  const auto keep = [&part](const Part& candidate) {
    if (candidate.valid() && (!part.valid() || candidate.cost < part.cost)) {
      part = candidate;
    }
  };
  const bool down = to > from;
  // A relative move stops, and an index scrolls, at a margin, so these are offered only when the
  // way does not cross one. With the region's bottom at 20, going from 18 to 22 is refused, while
  // 21 to 22 starts below it and is allowed. If the region is not known, only the move to a row is
  // left.
  const bool inside_margins =
      region.known() && (down ? !(from <= region.bottom && to > region.bottom)
                              : !(from >= region.top && to < region.top));
  if (inside_margins) {
    const int count = down ? to - from : from - to;
    // An index or reverse index is a step too, away from the margin it
    // would scroll at.
    keep(Repeated(down ? down_ : up_, count));
    keep(Repeated(down ? index_ : reverse_index_, count));
    keep(CountedPart(down ? down_by_ : up_by_, count));
  }
  keep(CountedPart(to_row_, to + origin_top_));
  return part.valid();
}

// The shortest horizontal part, in one or two pieces; false when there is
// none.
bool CursorMoves::Horizontal(int from, int to, Part& first, Part& second) const {
  first = Part{};
  second = Part{};
  std::size_t best = SIZE_MAX;
  // On equal cost the candidate offered first stays. Only the first piece is checked here, so
  // callers must check a second piece themselves; an invalid one would pass as a complete move
  // that ends in the wrong column.
  const auto keep = [&](const Part& one, const Part& two) {
    if (!one.valid()) {
      return;
    }
    const std::size_t cost = one.cost + two.cost;
    if (cost < best) {
      best = cost;
      first = one;
      second = two;
    }
  };
  const Part none;
  const bool left = to < from;
  const int count = left ? from - to : to - from;
  // A carriage return goes to the terminal's first column, which is our column 0 only when the
  // origin is there too.
  const Part carriage_return = origin_left_ == 0 ? Repeated(carriage_return_, 1) : Part{};
  if (to == 0) {
    keep(carriage_return, none);
  }
  keep(Repeated(left ? left_ : right_, count), none);
  keep(CountedPart(left ? left_by_ : right_by_, count), none);
  keep(CountedPart(to_column_, to + origin_left_), none);
  // Tabs to the last stop before the column, then the rest: the tab stops
  // are where the terminal starts with them, and a tab past the last stop
  // goes to the last column.
  if (!left && tab_width_ > 0 && !tab_.empty()) {
    int stop = from;
    int tabs = 0;
    for (;;) {
      // The stops are the terminal's columns; `stop` and `next` are ours.
      const int next =
          std::min(((stop + origin_left_) / tab_width_ + 1) * tab_width_, columns_ - 1) -
          origin_left_;
      // Ends before a tab would overshoot, or at the last column, where another tab no longer
      // moves. With stops every 8 columns and no origin shift, 3 to 20 takes two tabs (8, 16),
      // since the next stop is 24, and leaves 4 columns to go.
      if (next > to || next == stop) {
        break;
      }
      stop = next;
      ++tabs;
    }
    const Part tabbed = Repeated(tab_, tabs);
    if (tabs > 0 && tabbed.valid()) {
      if (stop == to) {
        keep(tabbed, none);
      } else {
        for (const Part& rest : {Repeated(right_, to - stop), CountedPart(right_by_, to - stop)}) {
          if (rest.valid()) {
            keep(tabbed, rest);
          }
        }
      }
    }
  }
  // Going back to column 0 and then right can be shorter than a long move left. A target of 0 was
  // handled above by the return alone.
  if (to > 0 && carriage_return.valid()) {
    const Part repeated = Repeated(right_, to);
    if (repeated.valid()) {
      keep(carriage_return, repeated);
    }
    const Part counted = CountedPart(right_by_, to);
    if (counted.valid()) {
      keep(carriage_return, counted);
    }
  }
  return best != SIZE_MAX;
}

CursorMoves::Plan CursorMoves::Choose(const CursorState& from,
                                      int row,
                                      int column,
                                      const ScrollRegion& region) const {
  // The plan starts as the absolute move, and each early return below leaves it so.
  Plan plan;
  plan.cost = AbsoluteCost(row, column);
  if (!from.known()) {
    return plan;
  }
  std::array<Part, 3> parts{};
  std::size_t cost = 0;
  std::size_t next = 0;
  int from_column = from.column;
  // With a wrap pending the relative parts start from a carriage return, which settles the cursor
  // in column 0. When the origin rules that out, the move is absolute.
  if (from.wrap_pending) {
    parts[next] = origin_left_ == 0 ? Repeated(carriage_return_, 1) : Part{};
    if (!parts[next].valid()) {
      return plan;
    }
    cost += parts[next++].cost;
    from_column = 0;
  }
  if (row != from.row) {
    if (!Vertical(from.row, row, region, parts[next])) {
      return plan;
    }
    cost += parts[next++].cost;
  }
  if (column != from_column) {
    Part first;
    Part second;
    // Horizontal has to run first, as it fills `second`. A carriage return, a vertical part and
    // two horizontal pieces would make four, more than the array holds, so that case stays
    // absolute.
    if (!Horizontal(from_column, column, first, second) || next + (second.valid() ? 2 : 1) > 3) {
      return plan;
    }
    parts[next++] = first;
    cost += first.cost;
    if (second.valid()) {
      parts[next++] = second;
      cost += second.cost;
    }
  }
  // The absolute move wins a tie. With no parts at all the cursor is already there, which Append
  // and Cost handle before they call Choose.
  if (next > 0 && cost < plan.cost) {
    plan.absolute = false;
    plan.parts = parts;
    plan.cost = cost;
  }
  return plan;
}

// A pending wrap counts as a move to make even on the same cell, since the next character would
// otherwise go to the following line.
void CursorMoves::Append(const CursorState& from,
                         int row,
                         int column,
                         const ScrollRegion& region,
                         std::string& out) const {
  if (from.known() && !from.wrap_pending && from.row == row && from.column == column) {
    return;
  }
  AppendPlan(Choose(from, row, column, region), row, column, out);
}

// An absolute plan does not carry its target, so the row and column must be those given to Choose.
// The parts point into this object's own controls, so a plan must not outlive it.
void CursorMoves::AppendPlan(const Plan& plan, int row, int column, std::string& out) const {
  if (plan.absolute) {
    AppendAbsolute(row, column, out);
    return;
  }
  for (const Part& part : plan.parts) {
    part.Append(out);
  }
}

// Has the same shortcut as Append, so that the price is 0 exactly when nothing would be written.
std::size_t CursorMoves::Cost(const CursorState& from,
                              int row,
                              int column,
                              const ScrollRegion& region) const {
  if (from.known() && !from.wrap_pending && from.row == row && from.column == column) {
    return 0;
  }
  return Choose(from, row, column, region).cost;
}

}  // namespace foliant::terminal
