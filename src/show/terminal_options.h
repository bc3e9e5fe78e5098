// The terminal host's options for showing a document (in
// show/show_on_terminal.cpp): apart from show/show_on_terminal.h, which the
// Windows viewer shares and which knows no terminal.
#pragma once

#include <string>

#include "hosts/terminal/terminal_host.h"

namespace foliant::show {

// The terminal that TERM names, ESCDELAY, FOLIANT_MOUSE, FOLIANT_CORNER, the environment
// and the locale, and the files that the T key never writes over.
terminal::TerminalHostOptions TerminalOptions(const std::string& image_path);

}  // namespace foliant::show
