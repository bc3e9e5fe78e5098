/*
 * One count runs through both loops, so a text longer than 79 characters is cut, a shorter one is
 * padded, and an empty one blanks those columns.
 */
#include "prompts/status_prompt.h"

namespace foliant::prompts {

namespace {

constexpr std::size_t kPromptWidth = 79;

}  // namespace

void WriteStatusPrompt(platform::Machine& machine, std::string_view text) {
  machine.SetCursorPosition(kPromptRow, 0);
  machine.TeletypeOutput('\r');
  std::size_t written = 0;
  for (; written < text.size() && written < kPromptWidth; ++written) {
    machine.TeletypeOutput(static_cast<uint8_t>(text[written]));
  }
  for (; written < kPromptWidth; ++written) {
    machine.TeletypeOutput(' ');
  }
}

}  // namespace foliant::prompts
