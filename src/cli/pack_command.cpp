// foliant pack: a text file into a document image or a self-displaying
// executable, telling the author first what the document will do; foliant
// check: the same report without writing anything.
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdio>

#include "cli/bound_executable.h"
#include "cli/commands.h"
#include "cli/files.h"
#include "document/image_layout.h"
#include "document/packer.h"
#include "document/text_check.h"
#include "document/text_conversion.h"

namespace foliant::cli {

namespace {

using document::Finding;
using document::Severity;

// One table for pack and check: check takes every pack option (-o too, to
// check that name), so that "pack" and "check" swap in a command line.
constexpr OptionSpec kPackOptions[] = {
    {"output", 'o', Takes::kValue, "OUT", Required::kYes},
    {"image", 0, Takes::kNothing, "", Required::kNo},
    {"html", 0, Takes::kNothing, "", Required::kNo},
    {"title", 0, Takes::kValue, "TEXT", Required::kNo},
    {"colour", 0, Takes::kValue, "HH", Required::kNo},
    {"notice", 0, Takes::kValue, "FILE", Required::kNo},
    {"cp437", 0, Takes::kNothing, "", Required::kNo},
    {"tabs", 0, Takes::kValue, "N", Required::kNo},
    {"quiet", 0, Takes::kNothing, "", Required::kNo},
    {"strict", 0, Takes::kNothing, "", Required::kNo},
};

// Returns a copy, at compile time, in which each option is optional; names, letters and value
// kinds stay as in the source table, so an option added there reaches check as well.
template <std::size_t kCount>
constexpr std::array<OptionSpec, kCount> NothingRequired(const OptionSpec (&options)[kCount]) {
  std::array<OptionSpec, kCount> copy{};
  for (std::size_t i = 0; i < kCount; ++i) {
    copy[i] = options[i];
    copy[i].required = Required::kNo;
  }
  return copy;
}

// Without this, check would demand -o although it writes nothing.
constexpr auto kCheckOptions = NothingRequired(kPackOptions);

// The notice lines share the banner's room.
constexpr std::size_t kLargestNoticeFile = document::kPressKeyMessage - document::kBanner;

// Both characters are tested first because stoi alone is more lenient: it would read "+F" as 15.
// "1F" gives 31, while "F" and "0x1F" are refused for their length. The casts are needed because
// isxdigit is undefined for negative char values.
std::optional<uint8_t> ParseColourOption(const std::string& text) {
  if (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) ||
      !std::isxdigit(static_cast<unsigned char>(text[1]))) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(std::stoi(text, nullptr, 16));
}

// from_chars stops at the first character that is not part of the number, so the end must be
// compared too: "8x" parses as 8 but is refused. Empty text and a number too large for int come
// back as errors.
std::optional<int> ParseTabsOption(const std::string& text) {
  int stops = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), stops);
  if (error != std::errc() || end != text.data() + text.size() || stops < 1 ||
      stops > document::kMaxTabStops) {
    return std::nullopt;
  }
  return stops;
}

// Splits at newlines and drops each carriage return, so "A\r\nB" gives "A" and "B". Empty lines
// within the text are kept, but a final newline adds no extra line.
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

// A document made in memory from a text and the pack options, with what
// the author should know about it.
struct Prepared {
  std::string text_name;  // how reports name the text
  std::vector<uint8_t> image_file;
  std::vector<Finding> findings;  // notes first, then warnings by line
  std::unique_ptr<document::DocumentImage> image;
  // The notice file, if any, and the text; an output must not replace either of them.
  std::vector<FileIdentity> inputs;
};

// Reads the options and the text; on a fault says so in one line and
// returns nothing.
std::optional<Prepared> Prepare(const char* command, const ParsedArguments& arguments) {
  // The command's name opens the messages about option values; messages about files open with the
  // file's name instead.
  const std::string prefix = std::string(command) + ": ";
  const std::string& text_path = arguments.operands[0];
  Prepared prepared;
  prepared.text_name = text_path == "-" ? std::string("standard input") : text_path;
  document::PackOptions options;
  if (const std::optional<std::string> title = arguments.Value("title")) {
    if (title->size() > document::kTitleLineSize - 1) {
      Fail(prefix + "--title has " + std::to_string(title->size()) +
           " bytes; the title bar holds 80");
      return std::nullopt;
    }
    options.title = *title;
  }
  if (const std::optional<std::string> value = arguments.Value("colour")) {
    const std::optional<uint8_t> colour = ParseColourOption(*value);
    if (!colour) {
      Fail(prefix + "--colour takes two hex digits, not '" + *value + "'");
      return std::nullopt;
    }
    options.text_attribute = *colour;
  }
  // The conversion options must be complete before the text is read, because the size limit for
  // reading it is computed from them.
  document::ConversionOptions conversion;
  if (arguments.Has("cp437")) {
    conversion.encoding = document::SourceEncoding::kCp437;
  }
  if (const std::optional<std::string> value = arguments.Value("tabs")) {
    const std::optional<int> stops = ParseTabsOption(*value);
    if (!stops) {
      Fail(prefix + "--tabs takes a number of columns from 1 to " +
           std::to_string(document::kMaxTabStops) + ", not '" + *value + "'");
      return std::nullopt;
    }
    conversion.tab_stops = *stops;
  }
  std::string error;
  if (const std::optional<std::string> notice_path = arguments.Value("notice")) {
    FileIdentity identity;
    const std::optional<std::vector<uint8_t>> notice =
        ReadInputFile(*notice_path, kLargestNoticeFile, "the banner", error, &identity);
    if (!notice) {
      Fail(*notice_path + ": " + error);
      return std::nullopt;
    }
    // Recorded before the output check below, which must know both inputs.
    prepared.inputs.push_back(identity);
    options.notice = BannerNoticeLines(*notice);
  }
  FileIdentity text_identity;
  const std::optional<std::vector<uint8_t>> text =
      ReadInputFile(text_path, document::LargestSourceText(conversion),
                    "a text that fits a document", error, &text_identity);
  if (!text) {
    Fail(prepared.text_name + ": " + error);
    return std::nullopt;
  }
  prepared.inputs.push_back(text_identity);
  // Pack always has an output name here, check only when one was given. A bad name is refused
  // before the text is converted and packed.
  if (const std::optional<std::string> out_path = arguments.Value("output")) {
    if (const std::string refused = CheckOutputPath(*out_path, prepared.inputs); !refused.empty()) {
      Fail(*out_path + ": " + refused);
      return std::nullopt;
    }
  }

  document::ConvertedText converted = document::ConvertText(*text, conversion);
  document::PackResult packed = document::PackImage(converted.bytes, options);
  if (!packed.error.empty()) {
    Fail(prepared.text_name + ": " + packed.error);
    return std::nullopt;
  }
  // The packed bytes are loaded back as a reader would load them, so the checks below look at the
  // finished document and not at the source text, and an image that does not load is never handed
  // on.
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  if (!loaded.image) {
    Fail(prepared.text_name + ": the packed image does not load: " + loaded.error);
    return std::nullopt;
  }
  prepared.findings = std::move(converted.findings);
  const std::vector<Finding> checked = document::CheckDocument(*loaded.image);
  prepared.findings.insert(prepared.findings.end(), checked.begin(), checked.end());
  std::stable_sort(
      prepared.findings.begin(), prepared.findings.end(), [](const Finding& a, const Finding& b) {
        const auto key = [](const Finding& f) {
          return std::pair(f.severity != Severity::kNote, f.lines.empty() ? 0 : f.lines.front());
        };
        return key(a) < key(b);
      });
  prepared.image_file = std::move(packed.file);
  prepared.image = std::move(loaded.image);
  return prepared;
}

std::size_t WarningCount(const std::vector<Finding>& findings) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [](const Finding& f) { return f.severity == Severity::kWarning; }));
}

// "doc.txt:12: warning: MESSAGE (lines 12, 40)", as compilers write them, so
// that editors can go to the line.
void Report(std::FILE* to,
            const std::string& text_name,
            const std::vector<Finding>& findings,
            const char* warning_word) {
  // File names and messages may carry control bytes, which would act on a terminal if printed raw.
  const std::string name = PrintableText(text_name);
  for (const Finding& finding : findings) {
    std::string line = name;
    // A finding that has no lines is reported against the file as a whole, without a number.
    if (!finding.lines.empty()) {
      line += ":" + std::to_string(finding.lines.front());
    }
    // Only findings that are not notes take the caller's word, so a note stays a note under
    // --strict.
    line +=
        finding.severity == Severity::kNote ? ": note: " : std::string(": ") + warning_word + ": ";
    line += PrintableText(finding.message);
    // A single line is already in the prefix; the list is added only when there are more.
    if (finding.lines.size() > 1) {
      line += " (lines " + document::LineList(finding.lines) + ")";
    }
    std::fprintf(to, "%s\n", line.c_str());
  }
}

std::string Warnings(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " warning" : " warnings");
}

// Reports first and writes last, so a refusal under --strict or a failure in Prepare leaves the
// output as it was. The output is one of three: a web page, the bare image, or an executable with
// the image bound into it.
int RunPack(const ParsedArguments& arguments) {
  // The option table marks output as required, so the value is present.
  const std::string out_path = *arguments.Value("output");
  // Tested before Prepare, so that contradictory options fail without reading standard input or
  // any file.
  if (arguments.Has("image") && arguments.Has("html")) {
    return Fail("pack: --image and --html write different files; give one of them");
  }
  std::optional<Prepared> prepared = Prepare("pack", arguments);
  if (!prepared) {
    return kUsageError;
  }
  std::vector<Finding> told = std::move(prepared->findings);
  // Pack mentions the size only when the document is nearly full, whereas check does so each time.
  // The addition comes after sorting and therefore stands last.
  if (document::NearlyFull(*prepared->image)) {
    told.push_back(document::SizeNote(*prepared->image));
  }
  const std::size_t warnings = WarningCount(told);
  // This comes before the --quiet test, so the findings that stop the write are shown even when
  // both options are given.
  if (arguments.Has("strict") && warnings > 0) {
    Report(stderr, prepared->text_name, told, "error");
    return Fail("pack: " + Warnings(warnings) + ", which --strict makes errors; " + out_path +
                " is not written");
  }
  if (!arguments.Has("quiet")) {
    Report(stderr, prepared->text_name, told, "warning");
  }
  if (arguments.Has("html")) {
    return WriteWebPage(prepared->image_file, out_path, prepared->inputs);
  }
  // The image is moved out because it is no longer needed in `prepared`; the inputs remain there
  // for the write below.
  std::vector<uint8_t> output = std::move(prepared->image_file);
  FileMode mode = FileMode::kPlain;
  std::string error;
  // Without --image the bytes are replaced by a whole program that carries them, and only then is
  // the file made executable.
  if (!arguments.Has("image")) {
    std::optional<std::vector<uint8_t>> program = MakeBoundExecutable(output, error);
    if (!program) {
      return Fail(error);
    }
    output = std::move(*program);
    mode = FileMode::kExecutable;
  }
  if (!WriteOutputFile(out_path, output, mode, prepared->inputs, error)) {
    return Fail(out_path + ": " + error);
  }
  return 0;
}

// The report on standard output: the findings, the size, and a count; exit
// 0 when there is nothing to warn about, 1 when there is.
int RunCheck(const ParsedArguments& arguments) {
  // A failed preparation gives 2, which keeps it distinct from 1, the status for a document with
  // warnings.
  std::optional<Prepared> prepared = Prepare("check", arguments);
  if (!prepared) {
    return kUsageError;
  }
  std::vector<Finding> told = std::move(prepared->findings);
  told.push_back(document::SizeNote(*prepared->image));
  const std::size_t warnings = WarningCount(told);
  const bool strict = arguments.Has("strict");
  // --quiet drops the whole report, including the closing count; the exit status still carries the
  // result.
  if (!arguments.Has("quiet")) {
    Report(stdout, prepared->text_name, told, strict ? "error" : "warning");
    std::printf("%s: %s\n", PrintableText(prepared->text_name).c_str(),
                warnings == 0 ? "nothing to warn about" : Warnings(warnings).c_str());
  }
  // printf may only have filled a buffer, so a full disk can show first at this flush. A report
  // that was lost must not end in a status that speaks for the document.
  if (std::fflush(stdout) != 0) {
    return Fail("standard output: cannot be written");
  }
  if (warnings == 0) {
    return 0;
  }
  // Under --strict warnings count as errors, so the status is 2 where it would otherwise be 1.
  return strict ? kUsageError : 1;
}

}  // namespace

// The 1 is the operand count, on which Prepare relies when it takes operands[0].
const CommandSpec kPackCommand = {
    "pack",
    "TEXT",
    1,
    kPackOptions,
    "make a self-displaying executable from a text file (- reads standard input); with --image, "
    "the document image alone",
    RunPack};

// Uses the relaxed option table, so a pack command line works here unchanged and -o may also be
// left out.
const CommandSpec kCheckCommand = {
    "check",
    "TEXT",
    1,
    kCheckOptions,
    "tell what pack would warn about, with line numbers, and write nothing (exit 0: nothing to "
    "warn about, 1: warnings)",
    RunCheck};

}  // namespace foliant::cli
