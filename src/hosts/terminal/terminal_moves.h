// The shortest way to move a terminal's cursor: an absolute move, or a
// vertical part (line feeds, CSI n B or A, reverse index, a row address) and a
// horizontal part (carriage return, backspaces, tabs, CSI n C or D, a
// column address), whichever sends fewer bytes.
//
// Relative vertical moves never cross a margin of the scroll region (the
// terminal would stop there, or scroll), so they are used only when the
// region is known. From the deferred-wrap state only a carriage return or an
// absolute move is used, since terminals disagree on the column that relative
// moves start from there.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "hosts/terminal/terminal_controls.h"

namespace foliant::terminal {

// Where the terminal's cursor is, as far as the painter knows.
struct CursorState {
  int row = -1;  // -1: not known
  int column = 0;
  // The last column was written with the deferred wrap: the cursor waits
  // there, and the next character goes to the start of the next row.
  bool wrap_pending = false;
  bool known() const { return row >= 0; }
  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// The terminal's scroll region, rows top to bottom.
struct ScrollRegion {
  int top = -1;  // -1: not known
  int bottom = -1;
  bool known() const { return top >= 0; }
  friend bool operator==(const ScrollRegion&, const ScrollRegion&) = default;
};

class CursorMoves {
 public:
  explicit CursorMoves(const TerminalControls& controls);

  // Appends the shortest bytes that take the cursor from `from` to (row,
  // column); nothing when it is there.
  void Append(const CursorState& from,
              int row,
              int column,
              const ScrollRegion& region,
              std::string& out) const;
  // What Append would send, in bytes.
  std::size_t Cost(const CursorState& from, int row, int column, const ScrollRegion& region) const;

  // The absolute move alone.
  void AppendAbsolute(int row, int column, std::string& out) const;

  // The terminal's width, where a tab past the last stop stops.
  void SetColumns(int columns) { columns_ = columns; }
  // Where row 0 and column 0 of the moves stand on the terminal (the grid
  // centred on a larger terminal): absolute moves and tab stops are the
  // terminal's own, and a carriage return reaches column 0 only when the
  // grid starts in the terminal's first column.
  void SetOrigin(int top, int left) {
    origin_top_ = top;
    origin_left_ = left;
  }

 private:
  struct Counted;

 public:
  // One part of a move: a step repeated or a counted control; its cost is
  // worked out without building it.
  struct Part {
    const std::string* step = nullptr;
    const Counted* counted = nullptr;
    int count = 0;
    std::size_t cost = 0;
    bool valid() const { return step != nullptr || counted != nullptr; }
    void Append(std::string& out) const;
  };
  // The move chosen: absolute, or up to three parts one after another.
  struct Plan {
    bool absolute = true;
    std::array<Part, 3> parts{};
    std::size_t cost = 0;
  };
  // The move Append sends, and the bytes of a plan of it (the absolute
  // move's too).
  Plan Choose(const CursorState& from, int row, int column, const ScrollRegion& region) const;
  void AppendPlan(const Plan& plan, int row, int column, std::string& out) const;

 private:
  // A parameterised control, expanded by the description or, where it is
  // the ECMA-48 form CSI number letter, formatted here.
  struct Counted {
    std::function<std::string(int)> expand;
    char ansi_final = 0;  // the letter of the ECMA-48 form, 0 when it is not
    int offset = 0;       // 1 for an address (rows and columns count from 1)
    bool empty() const { return !expand; }
    std::size_t Length(int value) const;
    void Append(int value, std::string& out) const;
  };
  static Counted CountedOf(std::function<std::string(int)> expand, char final_byte, int offset);

  static Part Repeated(const std::string& step, int count);
  static Part CountedPart(const Counted& counted, int value);
  std::size_t AbsoluteCost(int row, int column) const;
  bool Vertical(int from, int to, const ScrollRegion& region, Part& part) const;
  bool Horizontal(int from, int to, Part& first, Part& second) const;

  std::function<std::string(int, int)> move_cursor_;
  bool ansi_move_ = false;  // the absolute move is CSI row ; column H
  std::string cursor_home_;
  std::string carriage_return_;
  std::string up_;
  std::string down_;
  std::string left_;
  std::string right_;
  std::string index_;
  std::string reverse_index_;
  std::string tab_;
  int tab_width_ = 0;
  int columns_ = 80;
  int origin_top_ = 0;
  int origin_left_ = 0;
  Counted up_by_;
  Counted down_by_;
  Counted left_by_;
  Counted right_by_;
  Counted to_column_;
  Counted to_row_;
};

}  // namespace foliant::terminal
