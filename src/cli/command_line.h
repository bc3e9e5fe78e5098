// The foliant command line.
#pragma once

namespace foliant::cli {

// Runs the program; returns its exit status.
int Main(int argc, char** argv);

}  // namespace foliant::cli
