#include "output/run_command.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "document/text_syntax.h"

namespace foliant::output {

namespace {

constexpr std::string_view kInterpreterVariable = "COMSPEC";

// The braced text from `position` (just after the brace) up to a closing brace
// or CR, which ends it. It is the whole command: no tail of limited length
// stands between it and the interpreter here.
std::string BracedCommand(const document::DocumentImage& document, uint32_t position) {
  const document::TextRange range = document::ReadBracedText(document, position);
  std::string command;
  for (uint32_t at = range.begin; at < range.end; ++at) {
    command.push_back(static_cast<char>(document.TextByte(at)));
  }
  return command;
}

// A path that names the same file from every folder: a drive's root (C:\ or
// C:/) or a share (\\server\share).
bool IsWindowsAbsolutePath(std::string_view path) {
  const auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) != 0 &&
      path[1] == ':' && separator(path[2])) {
    return true;
  }
  return path.size() >= 3 && separator(path[0]) && separator(path[1]) && !separator(path[2]);
}

}  // namespace

std::optional<std::string> FindInterpreter(std::span<const uint8_t> environment_block,
                                           platform::CommandStyle style) {
  const std::string_view block(reinterpret_cast<const char*>(environment_block.data()),
                               environment_block.size());
  const auto named = [style](std::string_view name) {
    if (style == platform::CommandStyle::kPosix) {
      return name == kInterpreterVariable;
    }
    return std::equal(
        name.begin(), name.end(), kInterpreterVariable.begin(), kInterpreterVariable.end(),
        [](char a, char b) { return std::toupper(static_cast<unsigned char>(a)) == b; });
  };
  std::size_t start = 0;
  while (start < block.size() && block[start] != '\0') {
    const std::size_t end = std::min(block.find('\0', start), block.size());
    const std::string_view variable = block.substr(start, end - start);
    if (variable.size() > kInterpreterVariable.size() &&
        named(variable.substr(0, kInterpreterVariable.size())) &&
        variable[kInterpreterVariable.size()] == '=') {
      return std::string(variable.substr(kInterpreterVariable.size() + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<CommandLine> InterpreterCommand(std::span<const uint8_t> environment_block,
                                              std::string command,
                                              platform::CommandStyle style) {
  if (command.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  std::optional<std::string> interpreter = FindInterpreter(environment_block, style);
  if (style == platform::CommandStyle::kWindows) {
    if (!interpreter || !IsWindowsAbsolutePath(*interpreter)) {
      return std::nullopt;
    }
    return CommandLine{std::move(*interpreter), {"/s", "/c", "\"" + command + "\""}};
  }
  CommandLine line{interpreter.value_or(std::string(kPosixShell)), {"-c"}};
  if (!line.program.starts_with('/')) {
    return std::nullopt;
  }
  if (!command.empty() && command.front() == '-') {
    line.arguments.emplace_back("--");
  }
  line.arguments.push_back(std::move(command));
  return line;
}

bool HasCommand(const document::DocumentImage& document, uint32_t position) {
  return document.TextByte(position) == '{';
}

// The screen turns blue, the command runs on it (or is refused, or cannot be
// started, which all end the same way), and a key is waited for. There is no
// memory to give up for the command on this host.
void RunCommand(screen::ScreenWriter& screen,
                const document::DocumentImage& document,
                uint32_t position,
                CommandPolicy policy) {
  if (!HasCommand(document, position)) {
    return;
  }
  std::string command = BracedCommand(document, position + 1);
  platform::Machine& machine = screen.machine();
  machine.ScrollWindowDown(0, platform::Rect{}, kCommandScreenAttribute);
  screen.Place(0, 0);
  if (policy == CommandPolicy::kRefuse) {
    machine.DisplayString(kCommandsOffLine);
  } else if (const std::optional<CommandLine> line = InterpreterCommand(
                 machine.EnvironmentBlock(), std::move(command), machine.InterpreterStyle())) {
    machine.LoadAndExecute(line->program, line->arguments);
  }
  machine.DisplayString(document.PressKeyMessage());
  machine.ReadKey();
}

}  // namespace foliant::output
