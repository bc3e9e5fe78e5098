#include "escapes/command_escapes.h"

#include <algorithm>

namespace foliant::escapes {

namespace {

using platform::ascii::kEsc;

// Copies as much of the range as the destination holds; returns the count.
std::size_t CopyRange(const document::DocumentImage& document,
                      document::TextRange range,
                      std::span<uint8_t> destination) {
  const std::size_t copied = std::min<std::size_t>(range.size(), destination.size());
  for (std::size_t i = 0; i < copied; ++i) {
    destination[i] = document.TextByte(range.begin + static_cast<uint32_t>(i));
  }
  return copied;
}

// H: a new title. Without a brace the byte after H is consumed and the blank
// title shows at the next redraw.
void TitleEscape(uint32_t& position, EscapeContext& context) {
  auto& title = context.screen.title_line();
  std::fill(title.begin(), title.end(), ' ');
  if (const auto braced = document::ReadEscapeOperand(context.document, 'H', position)) {
    CopyRange(context.document, *braced, title);
    context.screen.DrawTitle();
  }
}

// F: new key help in the status bar; the row and column digits stay.
void StatusEscape(uint32_t& position, EscapeContext& context) {
  auto& status = context.screen.status_line();
  std::fill_n(status.begin(), screen::kStatusHelpColumns, ' ');
  if (const auto braced = document::ReadEscapeOperand(context.document, 'F', position)) {
    CopyRange(context.document, *braced, status);
    context.screen.DrawStatus();
  }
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
  return CopyRange(document, document::ReadBracedText(document, position), destination);
}

// The letter table (document/text_syntax.h) says which command a letter is;
// any other letter does nothing.
Flow RunEscape(uint8_t letter, uint32_t& position, EscapeContext& context) {
  using document::EscapeCommand;
  ViewerRequests& requests = context.requests;
  switch (document::CommandOf(letter)) {
    case EscapeCommand::kScrollUp:  // ScrollViewUp, then a full redraw
      return Flow::Leave(Departure::kScrollUp);
    case EscapeCommand::kScrollDown:  // ScrollViewDown, then a full redraw
      return Flow::Leave(Departure::kScrollDown);
    case EscapeCommand::kGoTop:
      return Flow::Leave(Departure::kGoTop);
    case EscapeCommand::kScrollForward:  // after this pass
      requests.auto_mode = AutoMode::kForward;
      return Flow::GoOn();
    case EscapeCommand::kScrollBackward:  // after this pass
      requests.auto_mode = AutoMode::kBackward;
      return Flow::GoOn();
    case EscapeCommand::kBackToTop:  // after this pass
      requests.auto_mode = AutoMode::kToTop;
      return Flow::GoOn();
    case EscapeCommand::kQuit:  // at the next pass; nothing further is drawn
      requests.quit_request = QuitRequest::kQuit;
      return Flow::GoOn();
    case EscapeCommand::kHideText:
      requests.hide_text = HideText::kHidden;
      return Flow::GoOn();
    case EscapeCommand::kShowText:
      requests.hide_text = HideText::kShown;
      return Flow::GoOn();
    case EscapeCommand::kRestrictKeys:  // only F1-F10 and Esc act
      requests.restrict_keys = RestrictKeys::kRestricted;
      return Flow::GoOn();
    case EscapeCommand::kReleaseKeys:
      requests.restrict_keys = RestrictKeys::kAllKeys;
      return Flow::GoOn();
    case EscapeCommand::kWaitKey:
      return WaitEscape(context);
    case EscapeCommand::kTitle:
      TitleEscape(position, context);
      return Flow::GoOn();
    case EscapeCommand::kStatus:
      StatusEscape(position, context);
      return Flow::GoOn();
    case EscapeCommand::kFind:  // the braced text
      return Flow::Leave(Departure::kFind, position);
    case EscapeCommand::kRun:  // the braced command
      return Flow::Leave(Departure::kRunCommand, position);
    case EscapeCommand::kLabelJump:  // after this pass
      requests.pending_label = letter;
      return Flow::GoOn();
    case EscapeCommand::kNothing:
      return Flow::GoOn();
  }
  return Flow::GoOn();
}

}  // namespace foliant::escapes
