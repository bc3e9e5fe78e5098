// The command line of each foliant command, described once: the parser, the
// usage line and the help text all come from the same table.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace foliant::cli {

class ParsedArguments;

// kNumberIfGiven: "--wrap", "--wrap 60" or "--wrap=60": a value when the
// next argument is a number, and none otherwise.
enum class Takes { kNothing, kValue, kNumberIfGiven };
enum class Required { kNo, kYes };
// kNo: taken, but left off the usage line, where it would do nothing of its
// own (pack's options that only say what pack writes, which check and
// preview take so that the commands swap in a command line).
enum class Listed { kYes, kNo };

// An option that a command takes.
struct CommandOption {
  const char* name;  // the long form without its dashes: "title" for --title
  char letter;       // the short form (-o), or 0 for none
  Takes takes;
  const char* value_name;  // how the usage line names the value: "TEXT"
  Required required;
  Listed listed = Listed::kYes;
};

// A command of the program: its name, how its command line is written, and
// what runs it.
struct Command {
  const char* name;      // "pack"
  const char* operands;  // how the usage line names the operands: "TEXT"
  std::size_t operand_count;
  std::span<const CommandOption> options;
  const char* summary;  // one line for foliant --help
  int (*run)(const ParsedArguments& arguments);
};

// What a command line gave: its operands and, in order, the options.
class ParsedArguments {
 public:
  std::vector<std::string> operands;

  bool Has(std::string_view option) const;
  // The value of the last occurrence of an option that takes one.
  std::optional<std::string> Value(std::string_view option) const;

  void Add(std::string option, std::string value) {
    given_.emplace_back(std::move(option), std::move(value));
  }

 private:
  std::vector<std::pair<std::string, std::string>> given_;
};

// "foliant pack TEXT -o OUT [--image] [--title TEXT] ..."
std::string UsageLine(const Command& command);

// Parses the arguments after the command's name (options may come before,
// between or after the operands; "--" ends the options; "-" is an operand).
// On a fault, says what is wrong in one line in `error`.
std::optional<ParsedArguments> ParseArguments(const Command& command,
                                              const std::vector<std::string>& arguments,
                                              std::string& error);

}  // namespace foliant::cli
