#include "escapes/command_escapes.h"

#include <algorithm>

namespace foliant::escapes {

namespace {

using platform::ascii::kCarriageReturn;
using platform::ascii::kEsc;

// H: a new title. Without a brace the byte after H is consumed and the blank
// title shows at the next redraw.
void TitleEscape(uint32_t& position, EscapeContext& context) {
  auto& title = context.screen.title_line();
  std::fill(title.begin(), title.end(), ' ');
  if (context.document.TextByte(position) != '{') {
    ++position;
    return;
  }
  ++position;
  CopyBracedText(context.document, position, title);
  context.screen.DrawTitle();
}

// F: new key help in the status bar; the row and column digits stay.
void StatusEscape(uint32_t& position, EscapeContext& context) {
  auto& status = context.screen.status_line();
  std::fill_n(status.begin(), screen::kStatusHelpColumns, ' ');
  if (context.document.TextByte(position) != '{') {
    ++position;
    return;
  }
  ++position;
  CopyBracedText(context.document, position, status);
  context.screen.DrawStatus();
}

// W: empties the keyboard buffer and waits for a key; Esc ends the program.
Flow WaitEscape(EscapeContext& context) {
  platform::Machine& machine = context.screen.machine();
  machine.FlushKeys();
  const platform::Key key = machine.ReadKey();
  return key.character == kEsc ? Flow::Leave(Departure::kExit) : Flow::GoOn();
}

}  // namespace

std::size_t CopyBracedText(const document::DocumentImage& document,
                           uint32_t& position,
                           std::span<uint8_t> destination) {
  std::size_t copied = 0;
  for (;;) {
    const uint8_t byte = document.TextByte(position++);
    if (byte == '}' || byte == kCarriageReturn) {
      return copied;
    }
    if (copied < destination.size()) {
      destination[copied++] = byte;
    }
  }
}

Flow RunEscape(uint8_t letter, uint32_t& position, EscapeContext& context) {
  ViewerRequests& requests = context.requests;
  switch (letter) {
    case 'U':  // ScrollViewUp, then a full redraw
      return Flow::Leave(Departure::kScrollUp);
    case 'D':  // ScrollViewDown, then a full redraw
      return Flow::Leave(Departure::kScrollDown);
    case 'T':  // back to the top
      return Flow::Leave(Departure::kGoTop);
    case 'S':  // scroll forwards by itself after this pass
      requests.auto_mode = AutoMode::kForward;
      return Flow::GoOn();
    case 'B':  // scroll backwards by itself after this pass
      requests.auto_mode = AutoMode::kBackward;
      return Flow::GoOn();
    case 'Z':  // back to the top after this pass
      requests.auto_mode = AutoMode::kToTop;
      return Flow::GoOn();
    case 'Q':  // end at the next pass; nothing further is drawn
      requests.quit_request = QuitRequest::kQuit;
      return Flow::GoOn();
    case 'O':  // hide the following characters
      requests.hide_text = HideText::kHidden;
      return Flow::GoOn();
    case 'N':  // show characters again
      requests.hide_text = HideText::kShown;
      return Flow::GoOn();
    case 'P':  // only F1-F10 and Esc act
      requests.restrict_keys = RestrictKeys::kRestricted;
      return Flow::GoOn();
    case 'R':  // every key acts again
      requests.restrict_keys = RestrictKeys::kAllKeys;
      return Flow::GoOn();
    case 'W':
      return WaitEscape(context);
    case 'H':
      TitleEscape(position, context);
      return Flow::GoOn();
    case 'F':
      StatusEscape(position, context);
      return Flow::GoOn();
    case '{':  // find the braced text
      return Flow::Leave(Departure::kFind, position);
    case 'X':  // run the braced command
      return Flow::Leave(Departure::kRunCommand, position);
    default:
      if (letter >= '0' && letter <= '9') {  // a label jump after this pass
        requests.pending_label = letter;
      }
      return Flow::GoOn();
  }
}

}  // namespace foliant::escapes
