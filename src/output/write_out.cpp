#include "output/write_out.h"

#include <optional>
#include <string>

#include "prompts/line_editor.h"

namespace foliant::output {

namespace {

constexpr int kPromptRow = 2;

// Three lines on rows 2, 3 and 5, in the window's colour, ending where the
// file name is typed (row 5, column 9).
constexpr char kWritePrompt[] =
    "  If you want to write to a file enter the file name.\r\n"
    "  If you want to print the file enter LPT1 or LPT2\r\n"
    "\n"
    "  ENTER: $";

}  // namespace

// The name is used exactly as the field holds it. A name that can be neither
// created nor opened, or an empty one, writes nothing and says nothing; a
// write that fails part of the way stops there, and the handle is closed all
// the same.
void WriteOut(screen::ScreenWriter& screen,
              const document::DocumentImage& document,
              prompts::InputField& file_name,
              prompts::InsertMode& insert_mode) {
  platform::Machine& machine = screen.machine();
  screen.ClearWindow();
  machine.SetCursorPosition(kPromptRow, 0);
  machine.DisplayString(kWritePrompt);
  if (prompts::EditField(machine, file_name, insert_mode) == platform::ascii::kEsc) {
    return;
  }
  const std::string name = file_name.Text();
  std::optional<int> handle = machine.CreateFile(name);
  if (!handle) {
    handle = machine.OpenFile(name);
  }
  if (!handle) {
    return;
  }
  machine.WriteFile(*handle, document.Text());
  machine.CloseFile(*handle);
}

}  // namespace foliant::output
