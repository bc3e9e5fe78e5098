/*
 * Walks each line token by token with the reader the line renderer uses and gathers the result in
 * one string. The hidden state is kept across line ends, so text hidden on one line stays hidden
 * on the next until a show command.
 */
#include "viewer/plain_text.h"

#include "cp437/cp437.h"
#include "document/text_syntax.h"

namespace foliant::viewer {

using document::EscapeCommand;
using document::TokenKind;

std::string PlainText(const document::DocumentImage& document) {
  std::string text;
  // The extra quarter leaves room for glyphs outside ASCII, which take two or three bytes in
  // UTF-8.
  text.reserve(document.TextLength() + document.TextLength() / 4);
  bool hidden = false;
  for (int line = 0; line < document.LineCount(); ++line) {
    uint32_t position = document.LineStart(line);
    for (;;) {
      const document::Token token = document::ReadToken(document, position);
      if (token.kind == TokenKind::kLineEnd) {
        break;
      }
      if (token.kind == TokenKind::kCommand) {
        (void)document::ReadEscapeOperand(document, token.byte, position);
        const EscapeCommand command = document::CommandOf(token.byte);
        if (command == EscapeCommand::kHideText || command == EscapeCommand::kShowText) {
          hidden = command == EscapeCommand::kHideText;
        }
      } else if (token.kind == TokenKind::kShow) {
        if (hidden) {
          text.push_back(' ');
        } else {
          cp437::AppendCp437AsUtf8(text, token.byte);
        }
      }
    }
    text.push_back('\n');
  }
  return text;
}

}  // namespace foliant::viewer
