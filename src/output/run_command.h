// Running a command that the document names, on a blank blue screen.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"
#include "screen/screen_writer.h"

namespace foliant::output {

enum class CommandPolicy : uint8_t { kRun, kRefuse };

// The screen the command runs on: bright white on blue.
inline constexpr uint8_t kCommandScreenAttribute = 0x1F;
// The interpreter when the environment names none.
inline constexpr std::string_view kPosixShell = "/bin/sh";
// Written before the closing message when commands are refused.
inline constexpr char kCommandsOffLine[] =
    "Commands are off; run with --allow-commands to allow them.\r\n";

// The interpreter named in an environment block: the value of the variable
// named exactly COMSPEC (the first string of the block, up to its empty
// last one, that begins with "COMSPEC="), wherever it stands in the block;
// nullopt when there is none. A name that merely ends in COMSPEC
// (XCOMSPEC) or a value that holds the text is another variable. Windows
// names its variables in any case (ComSpec) and finds them so: in its
// style the name's case does not count.
std::optional<std::string> FindInterpreter(
    std::span<const uint8_t> environment_block,
    platform::CommandStyle style = platform::CommandStyle::kPosix);

// How a command is run: the interpreter the environment names, given the
// whole command, by the rules of the host's system (`style`):
// - POSIX: the interpreter, or the POSIX shell when the environment names
//   none, given "-c" and the command as one argument. A command that begins
//   with '-' has "--" before it, so that the interpreter reads it as the
//   command and not as options of its own.
// - Windows: the interpreter given "/s /c" and the command in quotes, which
//   it takes off again (that is what /s asks for), so that the command runs
//   exactly as typed at its prompt, whatever quotes it holds itself. There is
//   no interpreter to fall back on.
// The document thus chooses only the command text, never the program that
// reads it nor how it is started.
//
// nullopt when the command cannot be started: the interpreter's name is not
// an absolute path (a bare or relative name would be looked up in whatever
// folder the viewer was started from, which may be the document's own; on
// Windows an absolute path starts at a drive, C:\, or a share, \\server),
// or the command holds a NUL, which no argument can carry (cutting the
// command there would run something other than what the document says).
struct CommandLine {
  std::string program;
  std::vector<std::string> arguments;
};
std::optional<CommandLine> InterpreterCommand(
    std::span<const uint8_t> environment_block,
    std::string command,
    platform::CommandStyle style = platform::CommandStyle::kPosix);

// Whether a run escape has a command: a brace at `position`, the byte after
// its X. One without runs nothing.
bool HasCommand(const document::DocumentImage& document, uint32_t position);

// Runs the braced command at `position` (the byte after the X letter), then
// waits for a key. The caller goes back to the top of the document afterwards.
void RunCommand(screen::ScreenWriter& screen,
                const document::DocumentImage& document,
                uint32_t position,
                CommandPolicy policy);

}  // namespace foliant::output
