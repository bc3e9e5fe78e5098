// Showing a document on the terminal, or writing its text where standard
// output is not one: what `foliant view`, the built-in guide and every packed
// document do with a document.
#pragma once

#include <string>
#include <vector>

#include "document/document_image.h"
#include "hosts/terminal/terminal_host.h"
#include "os/posix_files.h"
#include "output/run_command.h"

namespace foliant::show {

// Shows a document on the terminal; when standard output is not a terminal
// the text is written there instead. The image file (when the document came
// from one) and the running program are never written over by the T key.
int ShowOnTerminal(const document::DocumentImage& document,
                   output::CommandPolicy commands,
                   const std::string& image_path = {});

// The terminal host's options for showing a document: the terminal that
// TERM names, ESCDELAY, FOLIANT_MOUSE, the environment and the locale, and
// the files that the T key never writes over.
terminal::TerminalHostOptions TerminalOptions(const std::string& image_path);

// The files a write-out never replaces: the image file, when there is one,
// and the running program.
std::vector<os::KeptFile> KeptFiles(const std::string& image_path);

}  // namespace foliant::show
