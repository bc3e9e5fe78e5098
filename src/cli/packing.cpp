/*
 * Turns a text and the pack options into a document image in memory, and gathers and prints what
 * its author should know about it. Prepare settles the options first, reads the notice and the
 * text, converts, renders or wraps the text, packs it, and loads the packed bytes again so that
 * the checks run on what the loader makes of them. A map from document lines to text lines goes
 * along, so that findings and size errors name lines the author can find. A fault ends the work at
 * once with an empty result and one line in `error`.
 */
#include "cli/packing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "cli/messages.h"
#include "document/image_layout.h"
#include "document/packer.h"
#include "document/text_check.h"
#include "document/text_conversion.h"
#include "document/text_wrap.h"
#ifdef FOLIANT_MARKDOWN
#include "markdown/markdown_document.h"
#endif

namespace foliant::cli {

using document::Finding;
using document::Severity;

namespace {

// The notice lines share the banner's room.
constexpr std::size_t kLargestNoticeFile = document::kPressKeyMessage - document::kBanner;

// Checking both characters first means std::stoi cannot throw here, nor take a sign or stop early
// at a bad second digit. "1F" gives 0x1F, which is 31; "7", "+7" and "1G" give nothing.
std::optional<uint8_t> ParseColourOption(const std::string& text) {
  if (text.size() != 2 || !std::isxdigit(static_cast<unsigned char>(text[0])) ||
      !std::isxdigit(static_cast<unsigned char>(text[1]))) {
    return std::nullopt;
  }
  // Two hex digits come to 255 at most, so the cast loses nothing.
  return static_cast<uint8_t>(std::stoi(text, nullptr, 16));
}

// A number from `least` to `most`.
std::optional<int> ParseNumber(const std::string& text, int least, int most) {
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars stops at the first character that is no digit, so the end is compared as well: "8x"
  // would otherwise pass as 8. An empty text, a leading space or plus sign and a number too large
  // for int are refused too.
  if (error != std::errc() || end != text.data() + text.size() || number < least || number > most) {
    return std::nullopt;
  }
  return number;
}

// The line of the text that a line of the document comes from.
int SourceLine(const std::vector<int>& source_lines, int line) {
  return line >= 1 && static_cast<std::size_t>(line) <= source_lines.size()
             ? source_lines[static_cast<std::size_t>(line) - 1]
             : line;
}

// Findings about the document's lines as findings about the text's.
void ToSourceLines(const std::vector<int>& source_lines, Finding& finding) {
  // An empty map means the document's lines are the text's own, so the finding stays as it is.
  if (source_lines.empty()) {
    return;
  }
  for (int& line : finding.lines) {
    line = SourceLine(source_lines, line);
  }
  std::sort(finding.lines.begin(), finding.lines.end());
  finding.lines.erase(std::unique(finding.lines.begin(), finding.lines.end()), finding.lines.end());
}

#ifdef FOLIANT_MARKDOWN
// A Markdown text rendered into a document's text, with what to tell of
// it; the document's title is its first level-one heading, unless --title
// gave one. A text that cannot be rendered gives nothing, and `error` the
// line and the reason.
std::optional<document::ConvertedText> RenderMarkdownText(
    std::span<const uint8_t> source,
    const document::ConversionOptions& conversion,
    int wrap_width,
    document::PackOptions& options,
    std::string& error) {
  document::ConvertedText converted;
  std::string utf8;
  // --cp437 settles the encoding without looking at the bytes; otherwise a text that is not valid
  // UTF-8 is read as code page 437 as well. Only that second, detected case earns a warning, since
  // with --cp437 the author has already said so.
  if (conversion.encoding == document::SourceEncoding::kCp437 || !document::IsUtf8(source)) {
    if (conversion.encoding == document::SourceEncoding::kDetect) {
      converted.findings.push_back(
          {Severity::kWarning,
           {},
           "bytes beyond ASCII that are not UTF-8 are read as code page 437 (--cp437 says the "
           "text is code page 437)"});
    }
    // The renderer is given UTF-8 in both branches, so code page 437 bytes are converted before it
    // sees them.
    utf8 = document::StoredTextAsUtf8(document::NormaliseLineEnds(source));
  } else {
    utf8.assign(source.begin(), source.end());
  }
  markdown::MarkdownOptions rendering;
  // Zero means --wrap was not given, and the renderer keeps its own default width.
  if (wrap_width > 0) {
    rendering.width = wrap_width;
  }
  if (conversion.tab_stops > 0) {
    rendering.tab_stops = conversion.tab_stops;
  }
  rendering.text_attribute = options.text_attribute;
  markdown::MarkdownDocument rendered = markdown::RenderMarkdown(utf8, rendering);
  // The error begins with the line number because Prepare puts the text's name and a colon before
  // it, giving "doc.md:12: block quotes...".
  if (rendered.too_deep_line > 0) {
    error = std::to_string(rendered.too_deep_line) +
            ": block quotes, lists and emphasis lie more than " +
            std::to_string(markdown::kMostNesting) +
            " deep within each other, deeper than Markdown is rendered";
    return std::nullopt;
  }
  // Gives up decoration only as far as needed: the first step drops the underlines, the second the
  // span colours too, and each renders the whole text again. The loop stops as soon as the result
  // fits. A text still too large after both goes on to Prepare, which deals with PackImage's
  // error.
  for (int step = 0; step < 2 && !document::FitsADocument(rendered.text); ++step) {
    (step == 0 ? rendering.underlines : rendering.span_colours) = false;
    rendered = markdown::RenderMarkdown(utf8, rendering);
  }
  // Prepare has stored any --title by now, so the heading fills in only an empty title.
  if (options.title.empty()) {
    options.title.assign(rendered.title.begin(), rendered.title.end());
  }
  std::string note = "rendered from Markdown";
  // Span colours are dropped only after the underlines, so this case is tested first and its words
  // cover both losses.
  if (!rendering.span_colours) {
    note +=
        " without the lines under its headings and the colours of its spans, which would "
        "not fit";
  } else if (!rendering.underlines) {
    note += " without the lines under its headings, which would not fit";
  }
  // A menu of 3 is told as "F1-F3 go to its first 3 headings"; a menu of 1 needs the singular
  // wording, and an empty one is not mentioned.
  if (rendered.menu_size > 0) {
    note += rendered.menu_size > 1
                ? "; F1-F" + std::to_string(rendered.menu_size) + " go to its first " +
                      std::to_string(rendered.menu_size) + " headings"
                : std::string("; F1 goes to its first heading");
  }
  if (rendered.tally.beyond_ascii > 0) {
    note += "; converted from UTF-8 to code page 437 (" + rendered.tally.Summary() + ")";
  }
  converted.findings.insert(converted.findings.begin(), {Severity::kNote, {}, note});
  // Prepare does not map the lines of these findings, so they must already be lines of the source
  // text, not of the rendered one.
  if (!rendered.unknown_lines.empty()) {
    converted.findings.push_back(
        {Severity::kWarning, rendered.unknown_lines,
         std::to_string(rendered.tally.unknown) +
             (rendered.tally.unknown == 1 ? " character has" : " characters have") +
             " no code page 437 form and became '?'"});
  }
  converted.bytes = std::move(rendered.text);
  converted.source_lines = std::move(rendered.source_lines);
  return converted;
}

#endif

}  // namespace

// Test the optional before the pointer inside it: an empty optional is a fault, while a null
// pointer is a valid answer that stands for --image or --html.
std::optional<const document::Target*> ChooseOutput(const char* command,
                                                    const ParsedArguments& arguments,
                                                    std::string& error) {
  const std::string prefix = std::string(command) + ": ";
  if (arguments.Has("image") && arguments.Has("html")) {
    error = prefix + "--image and --html write different files; give one of them";
    return std::nullopt;
  }
  const bool executable = !arguments.Has("image") && !arguments.Has("html");
  const document::Target* target = &document::NativeTarget();
  if (const std::optional<std::string> name = arguments.Value("target")) {
    target = document::FindTarget(*name);
    if (target == nullptr) {
      error = prefix + "unknown target '" + *name + "' (" + document::TargetNames() + ")";
      return std::nullopt;
    }
    // Reached only when --target was given, so the native default never clashes with --image or
    // --html. An unknown name is reported ahead of this clash.
    if (!executable) {
      error = prefix +
              "--target chooses the system of an executable; --image and --html write files "
              "for every system";
      return std::nullopt;
    }
  }
  return executable ? target : nullptr;
}

// The caller must have made sure that there is one operand, the text's path or "-". The faults of
// the options that need no file are found before anything is read.
std::optional<Prepared> Prepare(const char* command,
                                const ParsedArguments& arguments,
                                std::string& error) {
  const std::string prefix = std::string(command) + ": ";
  const std::string& text_path = arguments.operands[0];
  Prepared prepared;
  prepared.text_name = text_path == "-" ? std::string("standard input") : text_path;
  document::PackOptions options;
  document::ConversionOptions conversion;
  if (arguments.Has("cp437")) {
    conversion.encoding = document::SourceEncoding::kCp437;
  }
  conversion.literal = arguments.Has("literal");
  if (const std::optional<std::string> title = arguments.Value("title")) {
    const std::vector<uint8_t> shown = document::ConvertTitle(*title, conversion.encoding);
    // The length is taken after conversion, so it counts the bytes stored for the title bar and
    // not those typed. The 80 in the message is written out and must be kept in step with
    // kTitleLineSize.
    if (shown.size() > document::kTitleLineSize - 1) {
      error = prefix + "--title has " + std::to_string(shown.size()) +
              " characters as shown; the title bar holds 80";
      return std::nullopt;
    }
    options.title.assign(shown.begin(), shown.end());
  }
  if (const std::optional<std::string> value = arguments.Value("colour")) {
    const std::optional<uint8_t> colour = ParseColourOption(*value);
    if (!colour) {
      error = prefix + "--colour takes two hex digits, not '" + *value + "'";
      return std::nullopt;
    }
    options.text_attribute = *colour;
  }
  if (const std::optional<std::string> value = arguments.Value("tabs")) {
    const std::optional<int> stops = ParseNumber(*value, 1, document::kMaxTabStops);
    if (!stops) {
      error = prefix + "--tabs takes a number of columns from 1 to " +
              std::to_string(document::kMaxTabStops) + ", not '" + *value + "'";
      return std::nullopt;
    }
    conversion.tab_stops = *stops;
  }
  // Zero stands for no wrapping from here on, for the renderer as well as for WrapText.
  int wrap_width = 0;
  if (const std::optional<std::string> value = arguments.Value("wrap")) {
    // --wrap may come without a number; its value is then empty and means the default width, not a
    // bad number.
    const std::optional<int> width =
        value->empty() ? document::kDefaultWrapWidth
                       : ParseNumber(*value, document::kNarrowestWrap, document::kWidestWrap);
    if (!width) {
      error = prefix + "--wrap takes a number of columns from " +
              std::to_string(document::kNarrowestWrap) + " to " +
              std::to_string(document::kWidestWrap) + ", not '" + *value + "'";
      return std::nullopt;
    }
    wrap_width = *width;
  }
  const std::optional<std::string> notice_path = arguments.Value("notice");
  // Standard input can be read through only once, so this is refused before either read.
  if (notice_path && *notice_path == "-" && text_path == "-") {
    error = prefix + "standard input cannot be both the text and the --notice file";
    return std::nullopt;
  }
  if (notice_path) {
    FileIdentity identity;
    const std::optional<std::vector<uint8_t>> notice =
        ReadInputFile(*notice_path, kLargestNoticeFile, "the banner", error, &identity);
    if (!notice) {
      error = *notice_path + ": " + error;
      return std::nullopt;
    }
    document::NoticeLines lines = document::ConvertNotice(*notice, conversion.encoding);
    if (!lines.error.empty()) {
      error = *notice_path + ": " + lines.error;
      return std::nullopt;
    }
    // The notice goes in ahead of the text; the comparison with the text's identity below relies
    // on finding it at the front.
    prepared.inputs.push_back(identity);
    options.notice = std::move(lines.lines);
  }
  FileIdentity text_identity;
  // The size limit depends on the conversion options, so they must all be set before this read.
  const std::optional<std::vector<uint8_t>> text =
      ReadInputFile(text_path, document::LargestSourceText(conversion),
                    "a text that fits a document", error, &text_identity);
  if (!text) {
    error = prepared.text_name + ": " + error;
    return std::nullopt;
  }
  if (notice_path && prepared.inputs.front() == text_identity) {
    error = prepared.text_name +
            ": is the --notice file too; the text and the notice are read from files of their "
            "own";
    return std::nullopt;
  }
  prepared.inputs.push_back(text_identity);
  // Checked once both inputs are recorded, so that the output is held against each of them, and
  // before the work of converting and packing.
  if (const std::optional<std::string> out_path = arguments.Value("output")) {
    if (const std::string refused = CheckOutputPath(*out_path, prepared.inputs); !refused.empty()) {
      error = *out_path + ": " + refused;
      return std::nullopt;
    }
  }

  const bool markdown = arguments.Has("markdown");
#ifndef FOLIANT_MARKDOWN
  if (markdown) {
    error = prefix + "--markdown: this build has no Markdown renderer (cmark-gfm)";
    return std::nullopt;
  }
#endif
  document::ConvertedText converted;
  std::vector<int> source_lines;  // none: each line of the document is the text's own
  if (markdown) {
#ifdef FOLIANT_MARKDOWN
    std::string render_error;
    std::optional<document::ConvertedText> rendered =
        RenderMarkdownText(*text, conversion, wrap_width, options, render_error);
    if (!rendered) {
      // No space after the colon, as `render_error` starts with the line number.
      error = prepared.text_name + ":" + render_error;
      return std::nullopt;
    }
    converted = std::move(*rendered);
    source_lines = std::move(converted.source_lines);
#endif
  } else {
    converted = document::ConvertText(*text, conversion);
  }
  // The renderer has already been given the wrap width. Wrapping its result again would also
  // replace the map to the Markdown's lines with one to the rendered lines.
  if (wrap_width > 0 && !markdown) {
    document::WrappedText wrapped = document::WrapText(converted.bytes, wrap_width);
    converted.bytes = std::move(wrapped.bytes);
    source_lines = std::move(wrapped.source_lines);
  }
  document::PackResult packed = document::PackImage(converted.bytes, options);
  if (!packed.error.empty()) {
    std::string fits;
    if (packed.lines_that_fit > 0) {
      fits = ": it would hold the text up to line " +
             std::to_string(SourceLine(source_lines, packed.lines_that_fit));
    }
    error = prepared.text_name + ": " + packed.error + fits;
    return std::nullopt;
  }
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  if (!loaded.image) {
    error = prepared.text_name + ": the packed image does not load: " + loaded.error;
    return std::nullopt;
  }
  prepared.findings = std::move(converted.findings);
  for (Finding& finding : document::CheckDocument(
           *loaded.image, markdown ? document::Escapes::kRendered : document::Escapes::kWritten)) {
    // CheckDocument sees only the document, so its lines need mapping. The converter's findings,
    // moved in above, are left alone.
    ToSourceLines(source_lines, finding);
    prepared.findings.push_back(std::move(finding));
  }
  std::stable_sort(
      prepared.findings.begin(), prepared.findings.end(), [](const Finding& a, const Finding& b) {
        const auto key = [](const Finding& f) {
          return std::pair(f.severity != Severity::kNote, f.lines.empty() ? 0 : f.lines.front());
        };
        return key(a) < key(b);
      });
  // Lines of the document made from one line of the text (by --wrap) may
  // say the same of it.
  prepared.findings.erase(std::unique(prepared.findings.begin(), prepared.findings.end(),
                                      [](const Finding& a, const Finding& b) {
                                        // All three must match, so two different warnings about
                                        // one line are both kept.
                                        return a.severity == b.severity && a.lines == b.lines &&
                                               a.message == b.message;
                                      }),
                          prepared.findings.end());
  // Last, as what to do about the warnings before it.
  if (std::optional<Finding> advice = document::LiteralAdvice(*loaded.image); advice && !markdown) {
    ToSourceLines(source_lines, *advice);
    prepared.findings.push_back(std::move(*advice));
  }
  prepared.image_file = std::move(packed.file);
  prepared.image = std::move(loaded.image);
  return prepared;
}

std::size_t WarningCount(const std::vector<Finding>& findings) {
  return static_cast<std::size_t>(
      std::count_if(findings.begin(), findings.end(),
                    [](const Finding& f) { return f.severity == Severity::kWarning; }));
}

// `warning_word` replaces only the word for warnings, so preview can pass "error" under --strict
// while notes stay notes. A finding without lines is printed with the name alone, as in "doc.txt:
// note: ...".
void Report(std::FILE* to,
            const std::string& text_name,
            const std::vector<Finding>& findings,
            const char* warning_word) {
  const std::string name = PrintableText(text_name);
  for (const Finding& finding : findings) {
    std::string line = name;
    if (!finding.lines.empty()) {
      line += ":" + std::to_string(finding.lines.front());
    }
    line +=
        finding.severity == Severity::kNote ? ": note: " : std::string(": ") + warning_word + ": ";
    line += PrintableText(finding.message);
    // A single line already stands after the name, so the list is added only when there are more.
    if (finding.lines.size() > 1) {
      line += " (lines " + document::LineList(finding.lines) + ")";
    }
    std::fprintf(to, "%s\n", line.c_str());
  }
}

std::string Warnings(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " warning" : " warnings");
}

}  // namespace foliant::cli
