/*
 * Takes the program from its raw arguments to an exit status. Main answers an empty command line
 * with the guide and handles the help, licence and version options itself; any other first word is
 * looked up in kCommands. RunCommand then parses the remaining arguments against the description
 * in the matching entry and calls that entry's function. The help text is built from the same
 * table and from the table of targets, so a new entry in either shows up there without further
 * work.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <cstdio>

#include "cli/commands.h"
#include "document/targets.h"
#include "os/process_environment.h"

#ifndef FOLIANT_VERSION
// A fallback for builds that do not define the version. A definition must be a string literal,
// since Main joins it to other text.
#define FOLIANT_VERSION "0.0.0"
#endif

namespace foliant::cli {

// The notices of Foliant and of what its viewers link (NOTICES, and
// NOTICES-WINDOWS for the Windows viewer), compiled in by the build.
extern const unsigned char kNotices[];
// The size comes separately because the array is declared without a bound, so sizeof cannot be
// applied to it here.
extern const std::size_t kNoticesSize;
extern const unsigned char kWindowsNotices[];
extern const std::size_t kWindowsNoticesSize;
#ifdef FOLIANT_MARKDOWN
// Declared under the same condition as their use in Main, so a build without Markdown needs no
// definition of them to link.
extern const unsigned char kMarkdownNotices[];
extern const std::size_t kMarkdownNoticesSize;
#endif

namespace {

// Every command of the unbound program, in the order the help lists them.
constexpr const Command* kCommands[] = {&kViewCommand,    &kPackCommand,   &kCheckCommand,
                                        &kPreviewCommand, &kUnpackCommand, &kShotCommand,
                                        &kHtmlCommand};

// The help after the usage lines.
constexpr const char* kHelpDetails = R"(
Keys while reading: PgUp PgDn Up Down Home End, Left/Right shift by 20
columns, F find, C continue, N line number, F1-F10 jump to labels, T write
to a file or LPT1/LPT2, U or Ctrl+S scroll by itself, S switch the screen
path, Esc quit.

Key scripts (shot --keys): items separated by spaces: Esc Enter Tab Bksp
Space Up Down Left Right PgUp PgDn Home End Ins Del F1..F10, Ctrl+X, Alt+X,
a single printable character, str:TEXT, wait:N (N clock ticks; the waits
of a script add up to a day, 1573040 ticks, at most). The clock goes back to
0 after tick 1800AFh, as the PC's does at midnight.

Run escapes (~/X{COMMAND}) run only in bound executables, or with
--allow-commands: PROGRAM -c COMMAND, where PROGRAM is the COMSPEC of the
environment (an absolute path, or the command cannot start), or /bin/sh when
there is none; -- goes before a COMMAND that begins with -. shot writes what
the command prints onto its screen.

pack takes text in UTF-8, converted to code page 437 (the nearest stand-in,
or '?', where a character has no form there; --cp437 stores the bytes as
they are), with LF or CR LF line ends; --tabs N expands tabs to stops every
N columns; --literal shows every tilde as written; --wrap [N] reflows
paragraphs longer than N columns (default 78); --markdown renders Markdown
(CommonMark with GitHub's tables) with a menu of its headings on F1-F10.
Before it writes,
it tells on standard error, with line numbers, what the document will do:
the commands it runs, tildes that act as escapes (~/Documents scrolls down:
write ~~/ for a tilde and a slash), labels that F keys and ~/0-~/9 cannot
find or find twice, tabs and bytes the viewer shows otherwise than an
editor. --quiet hides this, --strict makes it errors. check gives the same
report on standard output and writes nothing. unpack writes the stored text
back (pack it again with --cp437), or with --utf8 in UTF-8 for editing.

On a terminal of 24 rows the window and the status bar show, and the title
bar's text goes to the terminal's window title. Where standard output is not
a terminal, the document is written there as the screen shows it, in UTF-8
with LF line ends and without its command escapes (none runs). ESCDELAY sets
how many milliseconds a lone Esc waits for the rest of a key (default 25);
FOLIANT_MOUSE=1 lets the mouse wheel scroll (the mouse then no longer
selects text). On a larger terminal the screen stands in its middle;
FOLIANT_CORNER=1 keeps it in the top left corner. IMAGE may also be an
executable made by pack. See man foliant.

A packed document may be handed out freely: Foliant is MIT licensed, and
what its viewers link (musl, ncurses' tinfo, libstdc++ and libgcc) asks
nothing but that the notices stay in the file, which carries them
(foliant --licenses prints them).

Exit status: 0 when the document ends, 1 when the terminal cannot be used
(check: when it warns), 2 for a bad command line, file or image, or output
that cannot be written.
)";

// Builds the whole text in one string before writing, so the output is a single call with a single
// status. The usage lines come from kCommands, the target list from kTargets, and the fixed
// details follow.
int PrintHelp() {
  std::string help = "Usage:\n  foliant\n      show the built-in guide\n";
  for (const Command* command : kCommands) {
    help += "  " + UsageLine(*command) + "\n      " + command->summary + "\n";
  }
  help += "  foliant --help | --version | --licenses\n";
  help += "\nTargets (pack --target NAME):\n";
  // The longest name sets the column for the descriptions. If the longest has 12 letters, a name
  // of 5 is followed by 12 - 5 + 2 = 9 spaces and the longest itself by 2.
  std::size_t widest = 0;
  for (const document::Target& target : document::kTargets) {
    widest = std::max(widest, target.name.size());
  }
  for (const document::Target& target : document::kTargets) {
    // The default is recognized by address, not by name. This needs the loop to take each target
    // by reference and NativeTarget to return the element of kTargets itself; with a copy on
    // either side no line would be marked.
    help += "  " + std::string(target.name) + std::string(widest - target.name.size() + 2, ' ') +
            std::string(target.description) +
            (&target == &document::NativeTarget() ? " (the default here)" : "") + "\n";
  }
  help += kHelpDetails;
  return WriteToStandardOutput(
      std::span(reinterpret_cast<const uint8_t*>(help.data()), help.size()));
}

// The command's function is reached only with arguments that ParseArguments accepted, which is why
// the functions can index their operands without checking the count again.
int RunCommand(const Command& command, const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<ParsedArguments> parsed = ParseArguments(command, arguments, error);
  if (!parsed) {
    return Fail(error);
  }
  return command.run(*parsed);
}

}  // namespace

int Main(int argc, char** argv) {
  // This comes before anything opens a file. The system hands out the lowest free descriptor, so
  // with standard output closed, the next file opened could take its number and receive what is
  // printed.
  os::OpenClosedStandardStreams();
  // Skips the program's name. With an argc of 0 there is no name to skip, and starting at argv + 1
  // would put the start of the range past its end; as written, both 0 and 1 give an empty list.
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  if (arguments.empty()) {
    return ShowGuide();
  }
  // A copy, because the erase that follows removes the element it came from. What is left is what
  // the command parses, without its own name.
  const std::string command = arguments.front();
  arguments.erase(arguments.begin());
  if (command == "--help" || command == "-h") {
    return PrintHelp();
  }
  if (command == "--licenses") {
    std::vector<uint8_t> notices(kNotices, kNotices + kNoticesSize);
    // Puts a line break between the two notices, so the second starts on a new line even if the
    // first does not end in one.
    notices.push_back('\n');
    notices.insert(notices.end(), kWindowsNotices, kWindowsNotices + kWindowsNoticesSize);
#ifdef FOLIANT_MARKDOWN
    notices.insert(notices.end(), kMarkdownNotices, kMarkdownNotices + kMarkdownNoticesSize);
#endif
    return WriteToStandardOutput(notices);
  }
  if (command == "--version") {
    const std::string version = std::string("foliant ") + FOLIANT_VERSION + "\n";
    return WriteToStandardOutput(
        std::span(reinterpret_cast<const uint8_t*>(version.data()), version.size()));
  }
  for (const Command* entry : kCommands) {
    // The whole name must match; an abbreviation ends up as an unknown command. The options above
    // count only as the first argument, so in "pack --help" the option goes to pack's own parsing.
    if (command == entry->name) {
      return RunCommand(*entry, arguments);
    }
  }
  return Fail("unknown command '" + command + "' (see foliant --help)");
}

}  // namespace foliant::cli
