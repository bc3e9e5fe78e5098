#include "hosts/terminal/terminal_moves.h"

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

std::string AnsiForm(int value, char final_byte) {
  std::string form = "\x1b[";
  AppendNumber(value, form);
  form += final_byte;
  return form;
}

// Keeps the shorter of what is there and a candidate.
void Keep(std::string& best, bool& found, const std::string& candidate) {
  if (!found || candidate.size() < best.size()) {
    best = candidate;
    found = true;
  }
}

bool Repeat(const std::string& step, int count, std::string& out) {
  if (step.empty() || step.size() * static_cast<std::size_t>(count) > kLongestRepeat) {
    return false;
  }
  out.clear();
  for (int i = 0; i < count; ++i) {
    out += step;
  }
  return true;
}

}  // namespace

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
  if (!expand || expand(1).empty()) {
    return counted;
  }
  counted.ansi_final = final_byte;
  counted.offset = offset;
  for (const int value : {1, 2, 9, 79}) {
    if (expand(value) != AnsiForm(value + offset, final_byte)) {
      counted.ansi_final = 0;
    }
  }
  counted.expand = std::move(expand);
  return counted;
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
      up_by_(CountedOf(controls.up_by, 'A', 0)),
      down_by_(CountedOf(controls.down_by, 'B', 0)),
      left_by_(CountedOf(controls.left_by, 'D', 0)),
      right_by_(CountedOf(controls.right_by, 'C', 0)),
      to_column_(CountedOf(controls.move_to_column, 'G', 1)),
      to_row_(CountedOf(controls.move_to_row, 'd', 1)) {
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

void CursorMoves::Append(const CursorState& from,
                         int row,
                         int column,
                         const ScrollRegion& region,
                         std::string& out) const {
  if (from.known() && !from.wrap_pending && from.row == row && from.column == column) {
    return;
  }
  best_.clear();
  AppendAbsolute(row, column, best_);
  if (from.known()) {
    candidate_.clear();
    AppendRelative(from, row, column, region, candidate_);
    if (!candidate_.empty() && candidate_.size() < best_.size()) {
      out += candidate_;
      return;
    }
  }
  out += best_;
}

std::size_t CursorMoves::Cost(const CursorState& from,
                              int row,
                              int column,
                              const ScrollRegion& region) const {
  cost_.clear();
  Append(from, row, column, region, cost_);
  return cost_.size();
}

// Leaves `out` empty when the terminal has no relative way there.
void CursorMoves::AppendRelative(const CursorState& from,
                                 int row,
                                 int column,
                                 const ScrollRegion& region,
                                 std::string& out) const {
  int from_column = from.column;
  if (from.wrap_pending) {
    if (carriage_return_.empty()) {
      return;
    }
    out += carriage_return_;
    from_column = 0;
  }
  const std::size_t start = out.size();
  if (row != from.row) {
    AppendVertical(from.row, row, region, out);
    if (out.size() == start) {
      out.clear();
      return;
    }
  }
  const std::size_t before_horizontal = out.size();
  AppendHorizontal(from_column, column, out);
  if (from_column != column && out.size() == before_horizontal) {
    out.clear();
  }
}

void CursorMoves::AppendVertical(int from,
                                 int to,
                                 const ScrollRegion& region,
                                 std::string& out) const {
  std::string best;
  bool found = false;
  std::string candidate;
  const bool down = to > from;
  const bool inside_margins =
      region.known() && (down ? !(from <= region.bottom && to > region.bottom)
                              : !(from >= region.top && to < region.top));
  if (inside_margins) {
    const int count = down ? to - from : from - to;
    // An index or reverse index is a step too, away from the margin it
    // would scroll at.
    for (const std::string* step : {down ? &down_ : &up_, down ? &index_ : &reverse_index_}) {
      if (Repeat(*step, count, candidate)) {
        Keep(best, found, candidate);
      }
    }
    const Counted& by = down ? down_by_ : up_by_;
    if (!by.empty()) {
      candidate.clear();
      by.Append(count, candidate);
      Keep(best, found, candidate);
    }
  }
  if (!to_row_.empty()) {
    candidate.clear();
    to_row_.Append(to, candidate);
    Keep(best, found, candidate);
  }
  out += best;
}

void CursorMoves::AppendHorizontal(int from, int to, std::string& out) const {
  if (from == to) {
    return;
  }
  std::string best;
  bool found = false;
  std::string candidate;
  if (to == 0 && !carriage_return_.empty()) {
    Keep(best, found, carriage_return_);
  }
  const bool left = to < from;
  const int count = left ? from - to : to - from;
  if (Repeat(left ? left_ : right_, count, candidate)) {
    Keep(best, found, candidate);
  }
  const Counted& by = left ? left_by_ : right_by_;
  if (!by.empty()) {
    candidate.clear();
    by.Append(count, candidate);
    Keep(best, found, candidate);
  }
  if (!to_column_.empty()) {
    candidate.clear();
    to_column_.Append(to, candidate);
    Keep(best, found, candidate);
  }
  if (to > 0 && !carriage_return_.empty()) {
    if (Repeat(right_, to, candidate)) {
      Keep(best, found, carriage_return_ + candidate);
    }
    if (!right_by_.empty()) {
      candidate = carriage_return_;
      right_by_.Append(to, candidate);
      Keep(best, found, candidate);
    }
  }
  out += best;
}

}  // namespace foliant::terminal
