// Finding text: the find prompt, the search, and continuing it.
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

struct SearchState {
  InputField text{63};
  int length = 0;  // set by each search, used by the continues after it

  bool operator==(const SearchState&) const = default;
};

// Shows "Enter string:" on row 24 and edits the search text; true when a
// search should run (Enter on a text that is not empty).
bool FindPrompt(platform::Machine& machine, SearchState& search, InsertMode& insert_mode);

// Searches from the top line (upper-casing the text first); the new view
// position when a line holds the text.
std::optional<ViewPosition> Search(const document::DocumentImage& document,
                                   SearchState& search,
                                   ViewPosition from);

// Whether `text` (upper case) occurs between a byte position and the next CR,
// the letters a-z of the document taken as A-Z.
bool MatchInLine(const document::DocumentImage& document,
                 uint32_t position,
                 std::span<const uint8_t> text);

// Looks for the next line holding the last search's text.
std::optional<ViewPosition> ContinueFind(const document::DocumentImage& document,
                                         const SearchState& search,
                                         ViewPosition from);

}  // namespace foliant::prompts
