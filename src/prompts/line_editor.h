// The one-line editor used by the find, line-number and write prompts.
#pragma once

#include <cstdint>

#include "platform/machine.h"
#include "prompts/input_field.h"

namespace foliant::prompts {

inline constexpr uint8_t kEmptyFieldAttribute = 0x71;  // empty and typed cells
inline constexpr uint8_t kFieldTextAttribute = 0x70;   // redrawn characters

// The Insert key flips the byte between its two values; only kInsert moves
// the characters after the cursor up when one is typed.
enum class InsertMode : uint8_t { kOverwrite = 0, kInsert = 1 };

// Edits a field at the cursor; returns the ending key's character, Enter's
// (CR) or Esc's.
// `insert_mode` is the viewer's, kept from one prompt to the next.
uint8_t EditField(platform::Machine& machine, InputField& field, InsertMode& insert_mode);

}  // namespace foliant::prompts
