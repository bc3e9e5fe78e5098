// What a document will do when it is shown, told to its author before it is
// written: the commands it runs, tildes that look like text but act as
// escapes, labels that jumps cannot find or find twice, and its size.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "document/document_image.h"
#include "document/finding.h"

namespace foliant::document {

// Reads every line as the viewer's renderer and label jump read it (whole
// lines: the horizontal offset can bring any column into view).
// kRendered: the escapes were made by a renderer (pack --markdown), not
// written by hand, so none is taken for a number.
enum class Escapes : uint8_t { kWritten, kRendered };
std::vector<Finding> CheckDocument(const DocumentImage& document,
                                   Escapes escapes = Escapes::kWritten);

// When tildes of the document look like text rather than escapes (a path,
// a number, an escape in quotes, a tilde the viewer drops): a note that
// names their lines and suggests --literal.
std::optional<Finding> LiteralAdvice(const DocumentImage& document);

// How much of the segment the text and its line table take.
Finding SizeNote(const DocumentImage& document);

// Whether the document takes at least nine tenths of what it can hold.
bool NearlyFull(const DocumentImage& document);

}  // namespace foliant::document
