// FIXME: the editor, the finder and the labels are still to come; until then
// the prompts end at once and nothing is found.
#include "prompts/finder.h"
#include "prompts/labels.h"
#include "prompts/line_editor.h"

namespace foliant::prompts {

uint8_t EditField(platform::Machine&, InputField& field, uint8_t&) {
  field.Clear();
  return kEscCharacter;
}

bool FindPrompt(platform::Machine&, SearchState&, uint8_t&) { return false; }

std::optional<ViewPosition> Search(const document::DocumentImage&, SearchState&, ViewPosition) {
  return std::nullopt;
}

std::optional<ViewPosition> ContinueFind(const document::DocumentImage&, const SearchState&,
                                         ViewPosition) {
  return std::nullopt;
}

std::optional<ViewPosition> LabelJump(const document::DocumentImage&, uint8_t, ViewPosition) {
  return std::nullopt;
}

std::optional<int> LineNumberPrompt(platform::Machine&, const document::DocumentImage&, InputField&,
                                    uint8_t&) {
  return std::nullopt;
}

}  // namespace foliant::prompts
