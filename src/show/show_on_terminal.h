// Showing a document on the terminal, or writing its text where standard
// output is not one: what `foliant view`, the built-in guide and every packed
// document do with a document. On Windows the terminal is the console
// window (show/show_on_console.cpp).
#pragma once

#include <string>
#include <vector>

#include "document/document_image.h"
#include "os/kept_file.h"
#include "output/run_command.h"

namespace foliant::show {

// Shows a document on the terminal; when standard output is not a terminal
// the text is written there instead. The image file (when the document came
// from one) and the running program are never written over by the T key.
int ShowOnTerminal(const document::DocumentImage& document,
                   output::CommandPolicy commands,
                   const std::string& image_path = {});

// The files a write-out never replaces: the image file, when there is one,
// and the running program.
std::vector<os::KeptFile> KeptFiles(const std::string& image_path);

}  // namespace foliant::show
