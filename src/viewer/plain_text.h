// The document as plain text, for a reader who has it in a file or a pipe:
// what the line renderer shows of each line, read by the same rules.
#pragma once

#include <string>

#include "document/document_image.h"

namespace foliant::viewer {

// Every line in UTF-8 with an LF end. Colour escapes and labels show as
// nothing, ~~ as one tilde, and each byte as its code page 437 glyph, as on
// the screen; text hidden by ~/O takes its columns as spaces until ~/N.
// Command escapes, with the text they consume, are left out and never run.
// A line ends where the renderer stops: at its first CR or LF.
std::string PlainText(const document::DocumentImage& document);

}  // namespace foliant::viewer
