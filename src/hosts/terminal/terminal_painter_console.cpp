// The painter's part in the console after a command: the program's text
// follows the command's output line by line, in the looks of its cells.
#include "hosts/terminal/terminal_painter.h"

namespace foliant::terminal {

void TerminalPainter::AppendCellText(platform::Cell cell, std::string& out) {
  const Look look = looks_.Of(cell);
  const Frame frame = analysis_.FrameFor(platform::CursorPosition{}, paint_);
  writer_.SetStyle(
      state_,
      writer_.StyleFor(state_.style_known ? state_.style : TerminalStyle{}, look, frame, -1, 0),
      out);
  sequences_.AppendGlyph(look.glyph, out);
}

void TerminalPainter::AppendStyleOf(uint8_t attribute, std::string& out) {
  writer_.SetStyle(state_, looks_.StyleOfAttribute(attribute), out);
}

void TerminalPainter::AppendResetStyle(std::string& out) {
  if (!state_.style_known || !(state_.style == TerminalStyle{})) {
    writer_.SetStyle(state_, TerminalStyle{}, out);
  }
}

void TerminalPainter::PaintText(const std::vector<std::string>& lines, std::string& out) {
  GiveBack(out);
  out += controls().clear_all;
  for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < terminal_rows_; ++i) {
    sequences_.moves().AppendAbsolute(static_cast<int>(i), 0, out);
    out += lines[i];
  }
  // What the terminal shows now is not the grid.
  Invalidate();
}

}  // namespace foliant::terminal
