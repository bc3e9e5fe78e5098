// Labels (a tilde, a hash sign and a character) and line numbers.
#pragma once

#include <cstdint>
#include <optional>

#include "document/document_image.h"
#include "platform/machine.h"
#include "prompts/input_field.h"
#include "prompts/view_position.h"

namespace foliant::prompts {

// The next label with character `label` after the view's position, wrapping
// round the document; the view position that shows it on row 1.
std::optional<ViewPosition> LabelJump(const document::DocumentImage& document, uint8_t label,
                                      ViewPosition from);

// Shows "Enter line number:" on row 24, edits the field and reads it; the new
// top line when the entry is accepted.
std::optional<int> LineNumberPrompt(platform::Machine& machine, const document::DocumentImage& document,
                                    InputField& field, uint8_t& insert_mode);

}  // namespace foliant::prompts
