#include "cli/command_line.h"

#include <cstdio>
#include <string_view>
#include <utility>

#include "cli/bound_executable.h"
#include "cli/commands.h"
#include "cli/files.h"
#include "document/binding.h"

#ifndef FOLIANT_VERSION
#define FOLIANT_VERSION "0.0.0"
#endif

namespace foliant::cli {

namespace {

// Every command of the unbound program, in the order the help lists them.
constexpr const CommandSpec* kCommands[] = {&kViewCommand,   &kPackCommand, &kCheckCommand,
                                            &kUnpackCommand, &kShotCommand, &kHtmlCommand};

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

pack takes text in UTF-8, converted to code page 437 ('?' where a character
has no form there; --cp437 stores the bytes as they are), with LF or CR LF
line ends; --tabs N expands tabs to stops every N columns. Before it writes,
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
selects text). IMAGE may also be an executable made by pack. See man foliant.

Exit status: 0 when the document ends, 1 when the terminal cannot be used
(check: when it warns), 2 for a bad command line, file or image, or output
that cannot be written.
)";

int PrintHelp() {
  std::string help = "Usage:\n  foliant\n      show the built-in guide\n";
  for (const CommandSpec* command : kCommands) {
    help += "  " + UsageLine(*command) + "\n      " + command->summary + "\n";
  }
  help += "  foliant --help | --version\n";
  help += kHelpDetails;
  return WriteToStandardOutput(
      std::span(reinterpret_cast<const uint8_t*>(help.data()), help.size()));
}

int RunCommand(const CommandSpec& command, const std::vector<std::string>& arguments) {
  std::string error;
  const std::optional<ParsedArguments> parsed = ParseArguments(command, arguments, error);
  if (!parsed) {
    return Fail(error);
  }
  return command.run(*parsed);
}

// The length of the valid UTF-8 character at the start of `text` and its code
// point, or a length of 0 when the bytes there start none.
std::pair<std::size_t, char32_t> Utf8CharacterAt(std::string_view text) {
  const auto byte = [&text](std::size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    return {1, lead};
  }
  // The lead byte says the length and the least code point of that length
  // (a smaller one would be an overlong form).
  struct Form {
    unsigned char first_lead, last_lead, lead_bits;
    std::size_t length;
    char32_t smallest;
  };
  constexpr Form kForms[] = {
      {0xC2, 0xDF, 0x1F, 2, 0x80}, {0xE0, 0xEF, 0x0F, 3, 0x800}, {0xF0, 0xF4, 0x07, 4, 0x10000}};
  const Form* form = nullptr;
  for (const Form& candidate : kForms) {
    if (lead >= candidate.first_lead && lead <= candidate.last_lead) {
      form = &candidate;
    }
  }
  if (form == nullptr) {
    return {0, 0};
  }
  const std::size_t length = form->length;
  char32_t code = lead & form->lead_bits;
  if (text.size() < length) {
    return {0, 0};
  }
  for (std::size_t at = 1; at < length; ++at) {
    if ((byte(at) & 0xC0) != 0x80) {
      return {0, 0};
    }
    code = (code << 6) | (byte(at) & 0x3F);
  }
  if (code < form->smallest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return {0, 0};
  }
  return {length, code};
}

bool PrintableCharacter(char32_t code) {
  const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
  const bool breaks_or_turns_the_line =
      code == 0x2028 || code == 0x2029 || code == 0x061C || code == 0x200E || code == 0x200F ||
      (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
  return !control && !breaks_or_turns_the_line;
}

}  // namespace

std::string PrintableText(std::string_view text) {
  std::string line;
  while (!text.empty()) {
    const auto [length, code] = Utf8CharacterAt(text);
    if (length > 0 && PrintableCharacter(code)) {
      line.append(text.substr(0, length));
      text.remove_prefix(length);
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned char>(text.front()));
    line += escaped;
    text.remove_prefix(1);
  }
  return line;
}

int WriteToStandardOutput(std::span<const uint8_t> bytes) {
  std::string error;
  return WriteStandardOutput(bytes, error) ? 0 : Fail("standard output: " + error);
}

// File names and key items come from outside: every byte that is not part of
// printable text is shown as \xHH, so that the message stays one line and
// nothing in it acts on the terminal. Printable text is valid UTF-8 whose
// characters are neither controls (C0, DEL, C1) nor the line separators and
// direction overrides that would break the line or turn it round; a byte
// that starts no valid character (a stray continuation, an overlong form, a
// surrogate) is escaped on its own.
int Fail(const std::string& what) {
  std::fprintf(stderr, "foliant: %s\n", PrintableText(what).c_str());
  return kUsageError;
}

std::unique_ptr<document::DocumentImage> LoadImageFile(const std::string& path,
                                                       FileIdentity* identity) {
  std::string error;
  const std::optional<std::vector<uint8_t>> bytes = ReadDocumentFile(path, error, identity);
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
  // A bound executable shows its own document and reads no argument; one
  // whose slot is not the empty one of the plain program never goes on as it.
  const document::SlotContents slot = document::ReadSlot(ThisProgramsSlot());
  if (slot.state != document::SlotState::kEmpty) {
    const std::string name = argc > 0 ? argv[0] : "document";
    if (slot.state == document::SlotState::kDamaged) {
      return Fail(name + ": " + slot.error);
    }
    document::LoadResult loaded = document::DocumentImage::FromFileBytes(slot.image_file);
    if (!loaded.image) {
      return Fail(name + ": its bound document is damaged: " + loaded.error);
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
    return PrintHelp();
  }
  if (command == "--version") {
    const std::string version = std::string("foliant ") + FOLIANT_VERSION + "\n";
    return WriteToStandardOutput(
        std::span(reinterpret_cast<const uint8_t*>(version.data()), version.size()));
  }
  for (const CommandSpec* entry : kCommands) {
    if (command == entry->name) {
      return RunCommand(*entry, arguments);
    }
  }
  return Fail("unknown command '" + command + "' (see foliant --help)");
}

}  // namespace foliant::cli
