// The one-line editor used by the find, line-number and write prompts.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "prompts/input_field.h"

namespace foliant::prompts {

inline constexpr uint8_t kEnterCharacter = 0x0D;
inline constexpr uint8_t kEscCharacter = 0x1B;
inline constexpr uint8_t kEmptyFieldAttribute = 0x71;  // empty and typed cells
inline constexpr uint8_t kFieldTextAttribute = 0x70;   // redrawn characters

// Edits a field at the cursor; returns the ending key's character, Enter or Esc.
// `insert_mode` is the viewer's, kept from one prompt to the next.
uint8_t EditField(platform::Machine& machine, InputField& field, uint8_t& insert_mode);

}  // namespace foliant::prompts
