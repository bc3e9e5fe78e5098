#include "output/write_out.h"

#include <algorithm>
#include <optional>
#include <string>

#include "prompts/line_editor.h"
#include "prompts/status_prompt.h"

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

constexpr std::string_view kCannotWrite = "Cannot write ";
constexpr std::string_view kEllipsis = "...";

}  // namespace

std::string WriteFailureText(const std::string& name, const std::string& reason) {
  const std::size_t room =
      kStatusMessageWidth - std::min(kStatusMessageWidth, kCannotWrite.size() + 2 + reason.size());
  std::string shown = name;
  if (shown.size() > room) {
    shown = room > kEllipsis.size() ? shown.substr(0, room - kEllipsis.size()) + "..." : "";
  }
  std::string text = std::string(kCannotWrite) + shown + ": " + reason;
  text.resize(std::min(text.size(), kStatusMessageWidth));
  return text;
}

// The name is used exactly as the field holds it. An empty name, like Esc,
// writes nothing and says nothing. Any other failure (a name that cannot be
// written, a write or its ending that fails) says why on the status row and
// waits for a key; the host leaves a file that was there as it was.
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
  if (name.empty()) {
    return;
  }
  std::optional<int> handle = machine.CreateFile(name);
  if (!handle) {
    handle = machine.OpenFile(name);
  }
  bool written = false;
  if (handle) {
    const auto text = document.Text();
    written = machine.WriteFile(*handle, text) == static_cast<long>(text.size());
    // Closed whatever the write did: a write cut short is thrown away here.
    written = machine.CloseFile(*handle) && written;
  }
  if (!written) {
    const std::string message = WriteFailureText(name, machine.FileError());
    prompts::WriteStatusPrompt(machine, message);
    machine.SetCursorPosition(prompts::kPromptRow, static_cast<int>(message.size()));
    machine.ReadKey();
  }
}

}  // namespace foliant::output
