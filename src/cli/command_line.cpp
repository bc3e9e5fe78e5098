#include "cli/command_line.h"

#include <cstdio>
#include <iostream>

#include "cli/commands.h"
#include "cli/files.h"
#include "os/process_environment.h"

#ifndef FOLIANT_VERSION
#define FOLIANT_VERSION "0.0.0"
#endif

namespace foliant::cli {

namespace {

// Every command of the unbound program, in the order the help lists them.
constexpr const CommandSpec* kCommands[] = {&kViewCommand, &kPackCommand, &kShotCommand,
                                            &kHtmlCommand};

// The help after the usage lines.
constexpr const char* kHelpDetails = R"(
Keys while reading: PgUp PgDn Up Down Home End, Left/Right shift by 20
columns, F find, C continue, N line number, F1-F10 jump to labels, T write
to a file or LPT1/LPT2, U or Ctrl+S scroll by itself, S switch the screen
path, Esc quit.

Key scripts (shot --keys): items separated by spaces: Esc Enter Tab Bksp
Space Up Down Left Right PgUp PgDn Home End Ins Del F1..F10, Ctrl+X, Alt+X,
a single printable character, str:TEXT, wait:N (N clock ticks).

Run escapes (~/X{COMMAND}) run only in bound executables, or with
--allow-commands: PROGRAM -c COMMAND, where PROGRAM is the COMSPEC of the
environment (an absolute path, or the command cannot start), or /bin/sh when
there is none; -- goes before a COMMAND that begins with -. shot writes what
the command prints onto its screen.

On a terminal of 24 rows the window and the status bar show, and the title
bar's text goes to the terminal's window title. Where standard output is not
a terminal, the document's text is written there as stored. ESCDELAY sets
how many milliseconds a lone Esc waits for the rest of a key (default 25).

Exit status: 0 when the document ends, 1 when the terminal cannot be used,
2 for a bad command line or image.
)";

void PrintHelp() {
  std::string help = "Usage:\n  foliant\n      show the built-in guide\n";
  for (const CommandSpec* command : kCommands) {
    help += "  " + UsageLine(*command) + "\n      " + command->summary + "\n";
  }
  help += "  foliant --help | --version\n";
  std::fputs(help.c_str(), stdout);
  std::fputs(kHelpDetails, stdout);
}

int RunCommand(const CommandSpec& command, const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<ParsedArguments> parsed = ParseArguments(command, arguments, error);
  if (!parsed) {
    return Fail(error);
  }
  return command.run(*parsed);
}

std::optional<std::vector<uint8_t>> BoundImageOfThisProgram() {
  return ReadBoundImage(os::RunningExecutablePath());
}

}  // namespace

// File names and key items come from outside: their control bytes are shown
// as \xHH, so that the message stays one line and nothing in it acts on the
// terminal.
int Fail(const std::string& what) {
  std::string line;
  for (const char c : what) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      line += escaped;
    } else {
      line.push_back(c);
    }
  }
  std::fprintf(stderr, "foliant: %s\n", line.c_str());
  return kUsageError;
}

std::unique_ptr<document::DocumentImage> LoadImageFile(const std::string& path) {
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadWholeFile(path, error);
  if (!bytes) {
    Fail(path + ": " + error);
    return nullptr;
  }
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(*bytes);
  if (!loaded.image) {
    Fail(path + ": " + loaded.error);
  }
  return std::move(loaded.image);
}

int Main(int argc, char** argv) {
  // A bound executable shows its own document and reads no argument.
  if (const std::optional<std::vector<uint8_t>> bound = BoundImageOfThisProgram()) {
    document::LoadResult loaded = document::DocumentImage::FromFileBytes(*bound);
    if (!loaded.image) {
      return Fail(std::string(argc > 0 ? argv[0] : "document") + ": " + loaded.error);
    }
    return ShowOnTerminal(*loaded.image, output::CommandPolicy::kRun);
  }
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.empty()) {
    return ShowGuide();
  }
  const std::string command = arguments.front();
  arguments.erase(arguments.begin());
  if (command == "--help" || command == "-h") {
    PrintHelp();
    return 0;
  }
  if (command == "--version") {
    std::printf("foliant %s\n", FOLIANT_VERSION);
    return 0;
  }
  for (const CommandSpec* spec : kCommands) {
    if (command == spec->name) {
      return RunCommand(*spec, arguments);
    }
  }
  return Fail("unknown command '" + command + "' (see foliant --help)");
}

}  // namespace foliant::cli
