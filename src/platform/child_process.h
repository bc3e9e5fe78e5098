// Child processes for the run escape: on the real terminal, or with their
// output captured for the headless screen.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace foliant::platform {

// Runs a program on the process's own standard streams (the terminal, handed
// over in its normal mode by the caller) and waits for it. The viewer ignores
// SIGINT and SIGQUIT meanwhile; the child gets them.
ExecOutcome RunChildOnTerminal(const std::string& program, const std::vector<std::string>& arguments);

// Runs a program with no standard input and hands every byte it writes to
// standard output and standard error to the console sink.
ExecOutcome RunChildCapturing(const std::string& program, const std::vector<std::string>& arguments,
                              ConsoleSink& console);

}  // namespace foliant::platform
