// A Markdown text (CommonMark with GitHub's tables, parsed by cmark-gfm)
// rendered into a document's text: headings in colours of their own, the
// first level-one heading as the title, paragraphs filled to the width,
// emphasis, strong and code in colours, code blocks as they are, lists with
// their markers and hanging lines, block quotes behind a bar, tables drawn
// with code page 437's box characters, rules as lines, links as their text
// with their addresses listed after the paragraph, images as their text,
// and every tilde shown as a tilde. A menu on the first screen lists the
// first ten headings of the top levels with the F keys that jump to them.
//
// This library is linked into the foliant tool alone: a packed document's
// viewer never carries the Markdown parser.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "document/text_wrap.h"
#include "document/typography.h"

namespace foliant::markdown {

inline constexpr int kMenuSize = 10;  // F1-F10
inline constexpr int kTableWidth = 80;
// How deep blocks and spans may lie within each other (block quotes, list
// items, emphasis), counting the document itself: far more than 80 columns
// can show, and few enough for the renderer, which follows them down.
inline constexpr int kMostNesting = 100;

struct MarkdownOptions {
  int width = document::kDefaultWrapWidth;  // the columns paragraphs are filled to
  uint8_t text_attribute = 0x1F;            // the document's own colour; the others go with it
  int tab_stops = 8;                        // tabs in code blocks
  // For a text that would not fit otherwise: no lines under headings (about
  // a fiftieth smaller), and then no colours of spans either (emphasis,
  // strong, code, links: about a twentieth).
  bool underlines = true;
  bool span_colours = true;
};

struct MarkdownDocument {
  std::vector<uint8_t> text;      // code page 437 with its escapes, lines ended by CR LF
  std::vector<int> source_lines;  // for each line of the text, the Markdown line it comes from
  std::vector<uint8_t> title;     // the first level-one heading as the title bar shows it
  document::ConversionTally tally;
  std::vector<int> unknown_lines;  // Markdown lines with characters shown as '?'
  int menu_size = 0;               // headings the F keys reach
  // Set when the text nests deeper than kMostNesting, and then nothing else:
  // the Markdown line where it does.
  int too_deep_line = 0;
};

// Renders UTF-8 Markdown (a byte that is not UTF-8 shows as '?'), unless it
// nests too deep.
MarkdownDocument RenderMarkdown(std::string_view markdown, const MarkdownOptions& options);

}  // namespace foliant::markdown
