// The window and its lines: page drawing, the line renderer and the moves of
// the view by one line.
#include "viewer/viewer.h"

namespace foliant::viewer {

using escapes::Flow;

namespace {

using document::kCarriageReturn;
using document::kLineFeed;
using document::TokenKind;

}  // namespace

Flow Viewer::Redraw() {
  screen_.ClearWindow();
  return DrawPage();
}

// Rows below the last line of the document stay blank.
Flow Viewer::DrawPage() {
  for (int k = 0; k < screen::kWindowRows; ++k) {
    const int line = view_.top_line + k;
    if (line + 1 >= document_.EntryCount()) {
      break;
    }
    if (const Flow flow = DrawRow(line, screen::kFirstWindowRow + k); flow.Leaves()) {
      return flow;
    }
  }
  return Flow::GoOn();
}

// The skipped bytes are not interpreted; a line that ends within them leaves
// its row blank.
Flow Viewer::DrawRow(int line, int row) {
  view_.drawing_row = row;
  if (line < 0 || line + 1 >= document_.EntryCount()) {
    return Flow::GoOn();
  }
  uint32_t position = document_.LineStart(line);
  if (view_.horizontal_offset > 0) {
    for (int i = 0; i < view_.horizontal_offset; ++i) {
      const uint8_t byte = document_.TextByte(position + static_cast<uint32_t>(i));
      if (byte == kCarriageReturn || byte == kLineFeed) {
        return Flow::GoOn();
      }
    }
    position += static_cast<uint32_t>(view_.horizontal_offset);
  }
  return DrawLine(position, row);
}

// The line renderer: shows up to 80 columns from `position` and acts on the
// escapes it meets, read as document/text_syntax.h says. Escapes take no
// column; bytes beyond the 80th shown column are never read.
Flow Viewer::DrawLine(uint32_t position, int row) {
  if (requests_.quit_request != escapes::QuitRequest::kNone) {
    return Flow::GoOn();
  }
  int column = 0;
  for (;;) {
    screen_.Place(row, column);
    const document::Token token = document::ReadToken(document_, position);
    switch (token.kind) {
      case TokenKind::kLineEnd:
        return Flow::GoOn();
      case TokenKind::kCommand: {
        escapes::EscapeContext context{document_, screen_, requests_};
        if (const Flow flow = escapes::RunEscape(token.byte, position, context); flow.Leaves()) {
          return flow;
        }
        continue;
      }
      case TokenKind::kColour:
        screen_.set_text_attribute(token.byte);
        continue;
      case TokenKind::kDropped:
      case TokenKind::kLabel:
        continue;
      case TokenKind::kShow:
        break;
    }
    if (requests_.hide_text == escapes::HideText::kShown) {
      screen_.PutCell(token.byte, screen_.text_attribute());
    }
    if (++column == platform::kColumns) {
      return Flow::GoOn();
    }
  }
}

// A text that begins with a tilde and two hexadecimal digits sets the colour;
// a tilde and anything else leaves it alone.
void Viewer::ApplyLeadingColour() {
  uint32_t position = document_.TextStart();
  if (const document::Token token = document::ReadToken(document_, position);
      token.kind == TokenKind::kColour) {
    screen_.set_text_attribute(token.byte);
  }
}

// The last page shows the last 23 lines (the line table's last entry is the
// end of the text, not a line).
int Viewer::LastPageTop() const {
  return document_.LineCount() - screen::kWindowRows;
}

void Viewer::ClampTop() {
  if (view_.top_line < 0 || document_.EntryCount() <= screen::kWindowRows) {
    view_.top_line = 0;
  } else if (view_.top_line > LastPageTop()) {
    view_.top_line = LastPageTop();
  }
}

Flow Viewer::ScrollViewDown() {
  if (document_.EntryCount() <= screen::kWindowRows || view_.top_line >= LastPageTop()) {
    return Flow::GoOn();
  }
  view_.top_line += 1;
  screen_.ScrollWindowUp();
  return DrawRow(view_.top_line + screen::kWindowRows - 1, screen::kLastWindowRow);
}

// Callers make sure the top line is above 0 first.
Flow Viewer::ScrollViewUp() {
  view_.top_line -= 1;
  screen_.ScrollWindowDown();
  return DrawRow(view_.top_line, screen::kFirstWindowRow);
}

}  // namespace foliant::viewer
