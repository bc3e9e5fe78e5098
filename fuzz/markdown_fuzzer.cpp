// Fuzzes the Markdown renderer, as pack --markdown uses it, on any text.
//
// The input: one byte of settings, then the Markdown. The settings choose
// the width paragraphs are filled to, the tab stops, and whether headings
// keep their lines and spans their colours.
//
// What must hold: rendering ends without a fault of memory or arithmetic and
// within the fuzzer's time limit; a text nested too deep renders nothing and
// names a line of the text; otherwise every line of the text names a line of
// the Markdown, the menu holds at most ten headings, and a text that fits a
// document packs into an image that loads.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "document/document_image.h"
#include "document/packer.h"
#include "fuzz_check.h"
#include "markdown/markdown_document.h"

namespace {

using namespace foliant;

constexpr int kWidths[] = {20, 40, 78, 79, 80, 120, 1000, 21};
constexpr int kTabStops[] = {1, 4, 8, 80};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const uint8_t settings = data[0];
  const std::string_view markdown(reinterpret_cast<const char*>(data + 1), size - 1);
  markdown::MarkdownOptions options;
  options.width = kWidths[settings & 0x07];
  options.tab_stops = kTabStops[(settings >> 3) & 0x03];
  options.underlines = (settings & 0x20) == 0;
  options.span_colours = (settings & 0x40) == 0;

  const markdown::MarkdownDocument rendered = markdown::RenderMarkdown(markdown, options);
  // Lines as the parser counts them: ended by LF, CR LF or a CR alone.
  int markdown_lines = 1;
  for (std::size_t at = 0; at < markdown.size(); ++at) {
    if (markdown[at] == '\n' ||
        (markdown[at] == '\r' && (at + 1 == markdown.size() || markdown[at + 1] != '\n'))) {
      ++markdown_lines;
    }
  }
  if (rendered.too_deep_line != 0) {
    FOLIANT_FUZZ_CHECK(rendered.too_deep_line >= 1 && rendered.too_deep_line <= markdown_lines);
    FOLIANT_FUZZ_CHECK(rendered.text.empty() && rendered.source_lines.empty());
    return 0;
  }
  std::size_t line_ends = 0;
  for (std::size_t at = 0; at + 1 < rendered.text.size(); ++at) {
    if (rendered.text[at] == '\r' && rendered.text[at + 1] == '\n') {
      ++line_ends;
    }
  }
  FOLIANT_FUZZ_CHECK(rendered.source_lines.size() == line_ends);
  for (const int line : rendered.source_lines) {
    FOLIANT_FUZZ_CHECK(line >= 1 && line <= markdown_lines);
  }
  FOLIANT_FUZZ_CHECK(rendered.menu_size >= 0 && rendered.menu_size <= markdown::kMenuSize);
  FOLIANT_FUZZ_CHECK(rendered.title.size() <= 80);

  document::PackOptions pack;
  pack.title.assign(rendered.title.begin(), rendered.title.end());
  const document::PackResult packed = document::PackImage(rendered.text, pack);
  if (packed.error.empty()) {
    FOLIANT_FUZZ_CHECK(document::DocumentImage::FromFileBytes(packed.file).image != nullptr);
  }
  return 0;
}
