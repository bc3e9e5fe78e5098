/*
 * Hands the process arguments to the command line's Main and returns its status as the exit
 * status.
 */
#include "cli/command_line.h"

int main(int argc, char** argv) {
  return foliant::cli::Main(argc, argv);
}
