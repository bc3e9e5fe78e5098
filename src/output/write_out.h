// Writing the whole document, as stored, to a file or a printer.
#pragma once

#include <cstdint>

#include "document/document_image.h"
#include "prompts/input_field.h"
#include "prompts/line_editor.h"
#include "screen/screen_writer.h"

namespace foliant::output {

// Asks for a file name (or LPT1, LPT2) in the window and writes the text there.
void WriteOut(screen::ScreenWriter& screen,
              const document::DocumentImage& document,
              prompts::InputField& file_name,
              prompts::InsertMode& insert_mode);

}  // namespace foliant::output
