// Child processes for the run escape on Windows: a program on the console.
//
// Windows hands a program one command line, which the program takes apart
// itself (the command interpreter by rules of its own): the line is the
// program's path in quotes, then the arguments as they stand, each after a
// space. The caller writes them as the program reads them.
//
// kRan means the program was started and has ended, however it ended;
// kNotStarted means it could not be started at all.
#pragma once

#include <string>
#include <vector>

#include "platform/host.h"

namespace foliant::os {

// The console the child runs on: its input and the screen buffer it writes
// to (for both of its output streams), as Windows handles.
struct ConsoleStreams {
  void* input = nullptr;
  void* output = nullptr;
};

// The command line for a program and its arguments; empty when the
// program's path cannot stand in one (it holds a quote or a NUL).
std::wstring CommandLineOf(const std::string& program, const std::vector<std::string>& arguments);

// Runs a program on the console and waits for it. It inherits the
// environment and the current folder.
platform::ExecOutcome RunChildOnConsole(const std::string& program,
                                        const std::vector<std::string>& arguments,
                                        ConsoleStreams streams);

}  // namespace foliant::os
