// foliant unpack: the stored text of an image or a bound executable, exactly
// as stored or in UTF-8 for editing, so that it can be packed again.
#include "cli/commands.h"
#include "cli/files.h"
#include "document/text_conversion.h"
#include "hosts/terminal/terminal_host.h"

namespace foliant::cli {

namespace {

constexpr CommandOption kUnpackOptions[] = {
    {"output", 'o', Takes::kValue, "TEXT", Required::kYes},
    {"utf8", 0, Takes::kNothing, "", Required::kNo},
};

int RunUnpack(const ParsedArguments& arguments) {
  const std::string& path = arguments.operands[0];
  const std::string out_path = *arguments.Value("output");
  // The text as stored holds code page 437's bytes, controls among them:
  // onto a terminal goes only its UTF-8 form, where each is its glyph.
  if (out_path == kStandardOutput && !arguments.Has("utf8") &&
      terminal::StandardOutputIsTerminal()) {
    return Fail(
        "unpack: standard output is a terminal, where the bytes as stored would act as "
        "controls; redirect it, give a file name, or give --utf8");
  }
  FileIdentity identity;
  const std::unique_ptr<document::DocumentImage> image = LoadImageFile(path, &identity);
  if (!image) {
    return kUsageError;
  }
  const std::span<const uint8_t> stored = image->Text();
  std::string utf8;
  std::span<const uint8_t> text = stored;
  if (arguments.Has("utf8")) {
    utf8 = document::StoredTextAsUtf8(stored);
    text = std::span(reinterpret_cast<const uint8_t*>(utf8.data()), utf8.size());
  }
  std::string error;
  if (!WriteOutputFile(out_path, text, FileMode::kPlain, std::span(&identity, 1), error)) {
    return Fail(OutputName(out_path) + ": " + error);
  }
  return 0;
}

}  // namespace

const Command kUnpackCommand = {
    "unpack",
    "FILE",
    1,
    kUnpackOptions,
    "write the stored text of an image or a bound executable exactly as stored (- is standard "
    "output; --utf8: in UTF-8 with LF line ends)",
    RunUnpack};

}  // namespace foliant::cli
