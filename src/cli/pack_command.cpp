// foliant pack: a text file into a document image or a self-displaying executable.
#include <cctype>
#include <sstream>

#include "cli/bound_executable.h"
#include "cli/commands.h"
#include "cli/files.h"
#include "document/image_layout.h"
#include "document/packer.h"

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

// The largest text file that could still fit a document: line ends and
// tabs only grow, and a character of UTF-8 takes at most four bytes for one
// stored byte.
constexpr std::size_t kMaxTextFileSize = 4 * document::kRoomForDocument + 3;
// The notice lines share the banner's room.
constexpr std::size_t kMaxNoticeFileSize = document::kPressKeyMessage - document::kBanner;

int RunPack(const ParsedArguments& arguments) {
  const std::string& text_path = arguments.operands[0];
  const std::string text_name = text_path == "-" ? std::string("standard input") : text_path;
  const std::string out_path = *arguments.Value("output");
  const bool image_only = arguments.Has("image");
  if (image_only && arguments.Has("html")) {
    return Fail("pack: --image and --html write different files; give one of them");
  }
  document::PackOptions options;
  if (const std::optional<std::string> title = arguments.Value("title")) {
    if (title->size() > document::kTitleLineSize - 1) {
      return Fail("pack: --title has " + std::to_string(title->size()) +
                  " bytes; the title bar holds 80");
    }
    options.title = *title;
  }
  if (const std::optional<std::string> value = arguments.Value("colour")) {
    const std::optional<uint8_t> colour = ParseColourOption(*value);
    if (!colour) {
      return Fail("pack: --colour takes two hex digits, not '" + *value + "'");
    }
    options.text_attribute = *colour;
  }
  std::vector<FileIdentity> inputs;
  std::string error;
  if (const std::optional<std::string> notice_path = arguments.Value("notice")) {
    FileIdentity identity;
    const std::optional<std::vector<uint8_t>> notice =
        ReadInputFile(*notice_path, kMaxNoticeFileSize, "the banner", error, &identity);
    if (!notice) {
      return Fail(*notice_path + ": " + error);
    }
    inputs.push_back(identity);
    options.notice = BannerNoticeLines(*notice);
  }
  FileIdentity text_identity;
  const std::optional<std::vector<uint8_t>> text = ReadInputFile(
      text_path, kMaxTextFileSize, "a text that fits a document", error, &text_identity);
  if (!text) {
    return Fail(text_name + ": " + error);
  }
  inputs.push_back(text_identity);
  if (const std::string refused = CheckOutputPath(out_path, inputs); !refused.empty()) {
    return Fail(out_path + ": " + refused);
  }
  const document::PackResult packed = document::PackImage(*text, options);
  if (!packed.error.empty()) {
    return Fail(text_name + ": " + packed.error);
  }
  if (arguments.Has("html")) {
    return WriteWebPage(packed.file, out_path, inputs);
  }
  std::vector<uint8_t> output = packed.file;
  FileMode mode = FileMode::kPlain;
  if (!image_only) {
    std::optional<std::vector<uint8_t>> program = MakeBoundExecutable(packed.file, error);
    if (!program) {
      return Fail(error);
    }
    output = std::move(*program);
    mode = FileMode::kExecutable;
  }
  if (!WriteOutputFile(out_path, output, mode, inputs, error)) {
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
