// Labels (a tilde, a hash sign and a character) and line numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "document/document_image.h"
#include "platform/machine.h"
#include "prompts/input_field.h"
#include "prompts/line_editor.h"
#include "prompts/view_position.h"

namespace foliant::prompts {

// Whether a label with character `label` lies between a byte position and the
// next CR; the position just after it when it does.
std::optional<uint32_t> FindLabel(const document::DocumentImage& document,
                                  uint32_t position,
                                  uint8_t label);

// The next label with character `label` after the view's position, wrapping
// round the document; the view position that shows it on row 1.
std::optional<ViewPosition> LabelJump(const document::DocumentImage& document,
                                      uint8_t label,
                                      ViewPosition from);

// Reads a line number entry: at most three spaces, then digits ended by a
// space or the end of the text. Nothing when the entry does not read so.
std::optional<int> ParseLineNumber(std::span<const uint8_t> text);

// Shows "Enter line number:" on row 24, edits the field and reads it; the new
// top line when the entry is accepted.
std::optional<int> LineNumberPrompt(platform::Machine& machine,
                                    const document::DocumentImage& document,
                                    InputField& field,
                                    InsertMode& insert_mode);

}  // namespace foliant::prompts
