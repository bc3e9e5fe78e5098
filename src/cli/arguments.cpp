/*
 * Turns a command's option table into both its usage text and the tables getopt_long scans with,
 * then checks what the scan found. Long options are reported as numbers from kLongOptionBase up
 * and short ones as their letter; OptionAt maps either back to its table entry. Faults go out as
 * one line with the usage text added. The scan works through getopt's global variables, so two
 * parses must not overlap.
 */
#include "cli/arguments.h"

#include <getopt.h>

#include <algorithm>

namespace foliant::cli {

namespace {

// getopt_long reports a long option by this value plus its index.
constexpr int kLongOptionBase = 256;

// How the option is written: "-o" where it has a letter, "--title" otherwise.
std::string Written(const CommandOption& option) {
  return option.letter != 0 ? std::string("-") + option.letter : std::string("--") + option.name;
}

// Brackets mark what may be left out: a required option reads "-o OUT", an optional one "[--title
// TEXT]", and an optional number gets its own inner pair.
std::string OptionUsage(const CommandOption& option) {
  std::string text = Written(option);
  if (option.takes == Takes::kValue) {
    text += std::string(" ") + option.value_name;
  } else if (option.takes == Takes::kNumberIfGiven) {
    text += std::string(" [") + option.value_name + "]";
  }
  return option.required == Required::kYes ? text : "[" + text + "]";
}

// Digits only: an empty word, a sign or a point gives false. The size of the number is not
// checked.
bool IsNumber(const char* text) {
  if (*text == '\0') {
    return false;
  }
  for (; *text != '\0'; ++text) {
    if (*text < '0' || *text > '9') {
      return false;
    }
  }
  return true;
}

// With the base at 256, 258 is the option at index 2, while a smaller value is compared with the
// letters. Null means neither matched.
const CommandOption* OptionAt(const Command& command, int value) {
  if (value >= kLongOptionBase &&
      value < kLongOptionBase + static_cast<int>(command.options.size())) {
    return &command.options[static_cast<std::size_t>(value - kLongOptionBase)];
  }
  for (const CommandOption& option : command.options) {
    if (option.letter != 0 && option.letter == value) {
      return &option;
    }
  }
  return nullptr;
}

}  // namespace

bool ParsedArguments::Has(std::string_view option) const {
  return std::any_of(given_.begin(), given_.end(),
                     [&](const auto& given) { return given.first == option; });
}

// Searches from the back, so "--title A --title B" gives "B". An option given without a value
// yields an empty string, not nullopt.
std::optional<std::string> ParsedArguments::Value(std::string_view option) const {
  for (auto it = given_.rbegin(); it != given_.rend(); ++it) {
    if (it->first == option) {
      return it->second;
    }
  }
  return std::nullopt;
}

std::string UsageLine(const Command& command) {
  std::string line = std::string("foliant ") + command.name;
  if (command.operands[0] != '\0') {
    line += std::string(" ") + command.operands;
  }
  for (const CommandOption& option : command.options) {
    if (option.listed == Listed::kYes) {
      line += " " + OptionUsage(option);
    }
  }
  return line;
}

std::optional<ParsedArguments> ParseArguments(const Command& command,
                                              const std::vector<std::string>& arguments,
                                              std::string& error) {
  const std::string prefix = std::string(command.name) + ": ";
  const std::string see_usage = " (usage: " + UsageLine(command) + ")";

  std::string letters = ":";  // ':' first: a missing value is told apart from an unknown option
  std::vector<option> long_options;
  for (std::size_t i = 0; i < command.options.size(); ++i) {
    const CommandOption& described = command.options[i];
    const int has_value = described.takes == Takes::kValue           ? required_argument
                          : described.takes == Takes::kNumberIfGiven ? optional_argument
                                                                     : no_argument;
    // The null flag pointer makes getopt_long return the last field instead of storing it.
    long_options.push_back(
        {described.name, has_value, nullptr, kLongOptionBase + static_cast<int>(i)});
    if (described.letter != 0) {
      letters += described.letter;
      if (described.takes == Takes::kValue) {
        letters += ':';
      }
    }
  }
  // The table carries no length; this zero entry ends it.
  long_options.push_back({nullptr, 0, nullptr, 0});

  std::vector<std::string> words;
  words.reserve(arguments.size() + 1);
  words.push_back(std::string("foliant ") + command.name);
  words.insert(words.end(), arguments.begin(), arguments.end());
  // These pointers lead into the strings of `words`, which must not change or grow while argv is
  // in use.
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  ParsedArguments parsed;
  optind = 0;  // a fresh scan, whatever an earlier parse left
  opterr = 0;  // faults are reported here, in one line
  for (;;) {
    const int found = getopt_long(argc, argv.data(), letters.c_str(), long_options.data(), nullptr);
    if (found == -1) {
      break;
    }
    if (found == ':') {
      // optopt holds the letter or the long option's number, so OptionAt serves both forms.
      const CommandOption* described = OptionAt(command, optopt);
      error = prefix + (described != nullptr ? Written(*described) : std::string("an option")) +
              " needs a value" + see_usage;
      return std::nullopt;
    }
    if (found == '?') {
      // optopt is 0 for an unknown long option, so the word just scanned is quoted instead.
      const std::string given = optopt != 0 ? std::string("-") + static_cast<char>(optopt)
                                            : std::string(argv[optind - 1]);
      error = prefix + "unknown option '" + given + "'" + see_usage;
      return std::nullopt;
    }
    const CommandOption* described = OptionAt(command, found);
    std::string value;
    // optarg covers "--wrap=60". An optional argument is not taken from the next word by
    // getopt_long, so "--wrap 60" is handled below; moving optind on keeps 60 from counting as an
    // operand.
    if (optarg != nullptr) {
      value = optarg;
    } else if (described->takes == Takes::kNumberIfGiven && optind < argc &&
               IsNumber(argv[optind])) {
      value = argv[optind++];  // "--wrap 60": the number is the option's
    }
    // Stored under the long name even when the letter was typed, which is why lookups use that
    // name.
    parsed.Add(described->name, value);
  }
  // The scan has moved the operands behind the options, so they start at optind.
  for (int i = optind; i < argc; ++i) {
    parsed.operands.emplace_back(argv[i]);
  }
  if (parsed.operands.size() != command.operand_count) {
    error = prefix +
            (parsed.operands.size() < command.operand_count ? "missing " : "more than one ") +
            command.operands + (parsed.operands.size() < command.operand_count ? "" : " given") +
            see_usage;
    return std::nullopt;
  }
  // Checked only after the whole scan, since options may come in any order.
  for (const CommandOption& described : command.options) {
    if (described.required == Required::kYes && !parsed.Has(described.name)) {
      error = prefix + OptionUsage(described) + " is needed" + see_usage;
      return std::nullopt;
    }
  }
  return parsed;
}

}  // namespace foliant::cli
