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

std::optional<uint8_t> ParseColourOption(const std::string& text) {
  if (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) ||
      !std::isxdigit(static_cast<unsigned char>(text[1]))) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(std::stoi(text, nullptr, 16));
}

std::vector<std::string> BannerNoticeLines(const std::vector<uint8_t>& bytes) {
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

constexpr OptionSpec kPackOptions[] = {
    {"output", 'o', Takes::kValue, "OUT", Required::kYes},
    {"image", 0, Takes::kNothing, "", Required::kNo},
    {"html", 0, Takes::kNothing, "", Required::kNo},
    {"title", 0, Takes::kValue, "TEXT", Required::kNo},
    {"colour", 0, Takes::kValue, "HH", Required::kNo},
    {"notice", 0, Takes::kValue, "FILE", Required::kNo},
};

int RunPack(const ParsedArguments& arguments) {
  const std::string& text_path = arguments.operands[0];
  const std::string out_path = *arguments.Value("output");
  const bool image_only = arguments.Has("image");
  if (image_only && arguments.Has("html")) {
    return Fail("pack: --image and --html write different files; give one of them");
  }
  document::PackOptions options;
  if (const std::optional<std::string> title = arguments.Value("title")) {
    options.title = *title;
  }
  if (const std::optional<std::string> value = arguments.Value("colour")) {
    const std::optional<uint8_t> colour = ParseColourOption(*value);
    if (!colour) {
      return Fail("pack: --colour takes two hex digits, not '" + *value + "'");
    }
    options.text_attribute = *colour;
  }
  if (const std::optional<std::string> notice_path = arguments.Value("notice")) {
    std::string error;
    const std::optional<std::vector<uint8_t>> notice = ReadWholeFile(*notice_path, error);
    if (!notice) {
      return Fail(*notice_path + ": " + error);
    }
    options.notice = BannerNoticeLines(*notice);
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
  if (arguments.Has("html")) {
    return WriteWebPage(packed.file, out_path);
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

}  // namespace

const CommandSpec kPackCommand = {
    "pack",
    "TEXT",
    1,
    kPackOptions,
    "make a self-displaying executable from a text file (- reads standard input); with --image, "
    "the document image alone",
    RunPack};

}  // namespace foliant::cli
