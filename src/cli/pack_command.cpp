// foliant pack: a text file into a document image or a self-displaying executable.
#include <cctype>
#include <sstream>

#include "cli/commands.h"
#include "cli/files.h"
#include "document/binding.h"
#include "document/packer.h"
#include "os/process_environment.h"

namespace foliant::cli {

namespace {

std::optional<uint8_t> ParseColour(const std::string& text) {
  if (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) ||
      !std::isxdigit(static_cast<unsigned char>(text[1]))) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(std::stoi(text, nullptr, 16));
}

std::vector<std::string> NoticeLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (uint8_t byte : bytes) {
    if (byte == '\n') {
      lines.push_back(line);
      line.clear();
    } else if (byte != '\r') {
      line.push_back(static_cast<char>(byte));
    }
  }
  if (!line.empty()) {
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

int PackCommand(const std::vector<std::string>& arguments) {
  std::string text_path;
  std::string out_path;
  bool image_only = false;
  document::PackOptions options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const bool has_value = i + 1 < arguments.size();
    if (argument == "--image") {
      image_only = true;
    } else if (argument == "-o" || argument == "--title" || argument == "--colour" ||
               argument == "--notice") {
      if (!has_value) {
        return Fail("pack: " + argument + " needs a value");
      }
      const std::string& value = arguments[++i];
      if (argument == "-o") {
        out_path = value;
      } else if (argument == "--title") {
        options.title = value;
      } else if (argument == "--colour") {
        const std::optional<uint8_t> colour = ParseColour(value);
        if (!colour) {
          return Fail("pack: --colour takes two hex digits, not '" + value + "'");
        }
        options.text_attribute = *colour;
      } else {
        std::string error;
        const std::optional<std::vector<uint8_t>> notice = ReadWholeFile(value, error);
        if (!notice) {
          return Fail(value + ": " + error);
        }
        options.notice = NoticeLines(*notice);
      }
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Fail("pack: unknown option '" + argument + "' (see foliant --help)");
    } else if (text_path.empty()) {
      text_path = argument;
    } else {
      return Fail("pack: more than one text file given");
    }
  }
  if (text_path.empty() || out_path.empty()) {
    return Fail(
        "pack: usage: foliant pack TEXT -o OUT [--image] [--title TEXT] [--colour HH] [--notice "
        "FILE]");
  }
  std::string error;
  const std::optional<std::vector<uint8_t>> text = ReadWholeFile(text_path, error);
  if (!text) {
    return Fail(text_path + ": " + error);
  }
  const document::PackResult packed = document::PackImage(*text, options);
  if (!packed.error.empty()) {
    return Fail((text_path == "-" ? std::string("standard input") : text_path) + ": " +
                packed.error);
  }
  std::vector<uint8_t> output = packed.file;
  FileMode mode = FileMode::kPlain;
  if (!image_only) {
    // A copy of this program with the image and its trailer after it.
    const std::optional<std::vector<uint8_t>> program =
        ReadWholeFile(os::RunningExecutablePath(), error);
    if (!program) {
      return Fail("cannot read this program to copy it: " + error);
    }
    output = *program;
    output.insert(output.end(), packed.file.begin(), packed.file.end());
    const auto trailer = document::MakeTrailer(static_cast<uint32_t>(packed.file.size()));
    output.insert(output.end(), trailer.begin(), trailer.end());
    mode = FileMode::kExecutable;
  }
  if (!WriteWholeFile(out_path, output, mode, error)) {
    return Fail(out_path + ": " + error);
  }
  return 0;
}

}  // namespace foliant::cli
