// Writing the whole document, as stored, to a file or a printer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "document/document_image.h"
#include "prompts/input_field.h"
#include "prompts/line_editor.h"
#include "screen/screen_writer.h"

namespace foliant::output {

// The status row's message when a write fails: "Cannot write NAME: REASON",
// at most 79 characters (the status row but its last column). A name too long
// for the whole reason to fit is cut and ends in "...".
inline constexpr std::size_t kStatusMessageWidth = 79;
std::string WriteFailureText(const std::string& name, const std::string& reason);

// Asks for a file name (or LPT1, LPT2) in the window and writes the text there.
void WriteOut(screen::ScreenWriter& screen,
              const document::DocumentImage& document,
              prompts::InputField& file_name,
              prompts::InsertMode& insert_mode);

}  // namespace foliant::output
