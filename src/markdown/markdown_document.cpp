/*
 * Turns Markdown into styled lines in code page 437, with an F-key menu of the main headings and
 * numbered link addresses beneath the blocks that hold them. RenderMarkdown parses with cmark and
 * checks the nesting first, because drawing recurses with the tree. The Renderer then plans title,
 * anchors and menu keys before it draws, so that a link can name the key of a heading further
 * down. Blocks draw through nested Frames, which supply the markers and bars before each line, and
 * inlines are gathered into one run of glyphs before wrapping. Finished lines collect in one list
 * and become the document's text last.
 */
#include "markdown/markdown_document.h"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "markdown/styled_text.h"

namespace foliant::markdown {

namespace {

constexpr uint8_t kSpace = ' ';
constexpr uint8_t kQuoteBar = 0xB3;                // │
constexpr uint8_t kRuleLine = 0xC4;                // ─
constexpr uint8_t kDoubleLine = 0xCD;              // ═
constexpr uint8_t kCheckMark = 0xFB;               // √
constexpr uint8_t kBullets[] = {0x07, '-', 0xF9};  // •, -, ∙ by depth
constexpr int kMenuColumns = 2;
constexpr int kMenuKeyWidth = 4;  // "F10 "
constexpr int kShortestRule = 3;  // a rule where its containers leave no room: "---"

using NodeDeleter = decltype([](cmark_node* node) { cmark_node_free(node); });
using ParserDeleter = decltype([](cmark_parser* parser) { cmark_parser_free(parser); });

// Extensions get their node types when they register at run time, so tables and task list items
// cannot be case labels in a switch and are told by name.
bool TypeIs(cmark_node* node, const char* name) {
  return std::strcmp(cmark_node_get_type_string(node), name) == 0;
}

// cmark gives null for a node without a literal, and a std::string must not be built from null.
std::string Literal(cmark_node* node) {
  const char* literal = cmark_node_get_literal(node);
  return literal != nullptr ? literal : "";
}

// The text of inlines as plain UTF-8: what a heading says, or an image.
std::string PlainText(cmark_node* parent) {
  std::string text;
  for (cmark_node* node = cmark_node_first_child(parent); node != nullptr;
       node = cmark_node_next(node)) {
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_TEXT:
      case CMARK_NODE_CODE:
        text += Literal(node);
        break;
      case CMARK_NODE_SOFTBREAK:
      case CMARK_NODE_LINEBREAK:
        text += ' ';
        break;
      // Emphasis, links and images keep their words in child nodes, so the walk goes into them;
      // inline HTML has no children and adds nothing.
      default:
        text += PlainText(node);
        break;
    }
  }
  return text;
}

// The anchor GitHub gives a heading: lower case, punctuation dropped,
// spaces as hyphens.
std::string Slug(const std::string& text) {
  std::string slug;
  for (const char c : text) {
    // Taken as unsigned so that the bytes of a UTF-8 character, 0x80 and up, pass the test below
    // and are kept unchanged. "What's New?" becomes "whats-new".
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 'A' && byte <= 'Z') {
      slug.push_back(static_cast<char>(byte - 'A' + 'a'));
    } else if ((byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') || byte >= 0x80 ||
               c == '-' || c == '_') {
      slug.push_back(c);
    } else if (c == ' ') {
      slug.push_back('-');
    }
  }
  return slug;
}

// Spaces and slashes are dropped and letters lowered before the comparison, so the spaced,
// self-closing and upper-case forms all match; a tag with attributes does not.
bool IsBreakTag(const std::string& html) {
  std::string tag;
  for (const char c : html) {
    if (c != ' ' && c != '/') {
      tag.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
    }
  }
  return tag == "<br>";
}

bool IsComment(const std::string& html) {
  const std::size_t start = html.find_first_not_of(" \t\n");
  const std::size_t end = html.find_last_not_of(" \t\n");
  // A blank literal has no start and is no comment. The test of end keeps end - 2 from wrapping
  // below zero.
  return start != std::string::npos && html.compare(start, 4, "<!--") == 0 && end >= 2 &&
         html.compare(end - 2, 3, "-->") == 0;
}

// Levels 4 to 6 share the last style.
Style HeadingStyle(int level) {
  switch (level) {
    case 1:
      return Style::kHeading1;
    case 2:
      return Style::kHeading2;
    case 3:
      return Style::kHeading3;
    default:
      return Style::kHeading4;
  }
}

bool IsHeading(Style style) {
  return style == Style::kHeading1 || style == Style::kHeading2 || style == Style::kHeading3 ||
         style == Style::kHeading4;
}

// Callers pass differences of widths, which can be negative; without the clamp the cast would ask
// for an enormous count.
Glyphs Spaces(int count) {
  return Glyphs(static_cast<std::size_t>(std::max(count, 0)), Glyph{kSpace, Style::kBody});
}

// Where a block's lines go: the prefixes that its containers (list items,
// block quotes) put before them, the first line of an item having its
// marker.
struct Frame {
  // The enclosing container's frame lives in the call that is still drawing that container, so it
  // outlasts this one; null at the top of the document.
  Frame* parent = nullptr;
  // Must be as wide as rest: HeadingBlock measures lines with the width of rest, and Table lays
  // the first prefix over it.
  Glyphs first;
  Glyphs rest;
  Style base = Style::kBody;
  bool used = false;

  // Builds the prefix from the outermost container inwards. A quote that opens a list item gives
  // bullet, space, bar, space on its first line, then two spaces, bar, space. Asking changes
  // nothing, so whoever draws the line must call MarkUsed afterwards.
  Glyphs Next() const {
    Glyphs prefix = parent != nullptr ? parent->Next() : Glyphs{};
    const Glyphs& own = used ? rest : first;
    prefix.insert(prefix.end(), own.begin(), own.end());
    return prefix;
  }
  Glyphs Rest() const {
    Glyphs prefix = parent != nullptr ? parent->Rest() : Glyphs{};
    prefix.insert(prefix.end(), rest.begin(), rest.end());
    return prefix;
  }
  // One drawn line shows the waiting markers of all its containers at once, so the parents are
  // marked too; otherwise an outer item's number would appear again on the nested item's next
  // line.
  void MarkUsed() {
    for (Frame* frame = this; frame != nullptr; frame = frame->parent) {
      frame->used = true;
    }
  }
};

struct Heading {
  cmark_node* node;
  int level;
  std::string text;
  char label = 0;  // its menu key's label, when it has one
};

class Renderer {
 public:
  // Holds references, so both arguments must outlive the renderer. Lines, labels and link numbers
  // pile up in the members, so one renderer serves one document.
  Renderer(const MarkdownOptions& options, MarkdownDocument& out) : options_(options), out_(out) {}

  void Render(cmark_node* root) {
    PlanHeadings(root);
    Frame top;
    cmark_node* first = cmark_node_first_child(root);
    bool separate = false;
    // The title stays above the menu when it is the document's first node; otherwise the menu
    // comes first and the title is drawn in its place. The null test matters because in an empty
    // document both pointers are null and would compare equal.
    if (first != nullptr && first == title_node_) {
      Block(first, top);
      separate = true;
      first = cmark_node_next(first);
    }
    if (Menu(top, separate)) {
      separate = true;
    }
    for (cmark_node* node = first; node != nullptr; node = cmark_node_next(node)) {
      if (RendersNothing(node)) {
        continue;
      }
      if (separate) {
        Blank(top);
      }
      Block(node, top);
      separate = true;
    }
    out_.text = DocumentText(lines_, PaletteFor(options_.text_attribute));
    // One entry per drawn line, blanks and underlines included, so the same index finds a line and
    // the Markdown line it came from.
    for (const OutLine& line : lines_) {
      out_.source_lines.push_back(line.source);
    }
  }

 private:
  // The title, and the menu: the first ten headings of the top levels (all
  // of the top level that the menu holds, then the next level in order).
  void PlanHeadings(cmark_node* root) {
    std::vector<Heading> headings;
    // Looks at the document's direct children alone, so a heading inside a quote or a list item
    // gets neither an anchor nor a menu key.
    for (cmark_node* node = cmark_node_first_child(root); node != nullptr;
         node = cmark_node_next(node)) {
      if (cmark_node_get_type(node) == CMARK_NODE_HEADING) {
        headings.push_back({node, cmark_node_get_heading_level(node), PlainText(node)});
      }
    }
    std::map<std::string, int> slugs_seen;
    for (const Heading& heading : headings) {
      std::string slug = Slug(heading.text);
      // Repeated headings get numbered anchors: three called "Setup" become "setup", "setup-1" and
      // "setup-2".
      const int seen = slugs_seen[slug]++;
      if (seen > 0) {
        slug += "-" + std::to_string(seen);
      }
      slugs_[slug] = heading.node;
      if (title_node_ == nullptr && heading.level == 1) {
        title_node_ = heading.node;
        // A tally of its own, thrown away: the title is converted again when its heading is drawn,
        // and its unknown characters would otherwise count twice.
        document::ConversionTally tally;
        out_.title = document::Utf8ToCp437(heading.text, document::Tildes::kRaw, tally);
        constexpr std::size_t kTitleColumns = 80;
        // A longer title keeps its first 77 codes and ends in three points, 80 in all.
        if (out_.title.size() > kTitleColumns) {
          out_.title.resize(kTitleColumns - 3);
          out_.title.insert(out_.title.end(), {'.', '.', '.'});
        }
      }
    }
    // The title takes no key. With it gone, a document of one level 1 title and level 2 sections
    // has level 2 as its top level below.
    std::erase_if(headings, [this](const Heading& heading) { return heading.node == title_node_; });
    if (headings.empty()) {
      return;
    }
    const int top = std::min_element(headings.begin(), headings.end(), [](auto& a, auto& b) {
                      return a.level < b.level;
                    })->level;
    std::vector<std::size_t> chosen;
    // Level by level, so upper headings are served first: with seven of level 2 and six of level
    // 3, all seven are taken and then the first three of level 3.
    for (int level = top; level <= top + 1; ++level) {
      for (std::size_t i = 0; i < headings.size() && chosen.size() < kMenuSize; ++i) {
        if (headings[i].level == level) {
          chosen.push_back(i);
        }
      }
    }
    // The choice was made by level; sorting the indices puts the menu back in document order.
    std::sort(chosen.begin(), chosen.end());
    for (std::size_t key = 0; key < chosen.size(); ++key) {
      Heading heading = headings[chosen[key]];
      // Labels run from '1' to '9' and the tenth is '0', which KeyName turns back into F10.
      heading.label = static_cast<char>('0' + (key + 1) % kMenuSize);
      labels_[heading.node] = heading.label;
      menu_.push_back(std::move(heading));
    }
    out_.menu_size = static_cast<int>(menu_.size());
  }

  static std::string KeyName(char label) {
    return "F" + std::to_string(label == '0' ? kMenuSize : label - '0');
  }

  // The F keys and their headings, in two columns when they fit.
  bool Menu(Frame& frame, bool separate) {
    if (menu_.empty()) {
      return false;
    }
    if (separate) {
      Blank(frame);
    }
    // The menu has no Markdown of its own, so its lines are given the line of its first heading.
    const int source = cmark_node_get_start_line(menu_.front().node);
    const std::size_t count = menu_.size();
    // Up to half a full menu stays in one column; six entries make two columns of three rows.
    const int columns = count > kMenuSize / 2 ? kMenuColumns : 1;
    const std::size_t rows =
        (count + static_cast<std::size_t>(columns) - 1) / static_cast<std::size_t>(columns);
    // The 2 added is the gap that the last column does not need. At a width of 76, two cells are
    // 39 wide with 33 for the text, and the second ends at 39 + 4 + 33 = 76.
    const int cell = (options_.width + 2) / columns;
    for (std::size_t row = 0; row < rows; ++row) {
      Glyphs line;
      // Entries run down the columns: with seven in four rows, the first row holds entries 0 and 4
      // and the last only entry 3. So at / rows is the column's number.
      for (std::size_t at = row; at < count; at += rows) {
        const Heading& entry = menu_[at];
        Glyphs key;
        const std::string name = KeyName(entry.label);
        Append(key, std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()),
               Style::kKey);
        // Not counted, since the same words are converted again when the heading itself is drawn.
        Glyphs text = Text(entry.text, Style::kBody, source, false);
        const int room = cell - kMenuKeyWidth - (columns > 1 ? 2 : 0);
        if (Columns(text) > room) {
          text.resize(static_cast<std::size_t>(std::max(room - 3, 0)));
          Append(text, std::span(reinterpret_cast<const uint8_t*>("..."), 3), Style::kBody);
        }
        if (!line.empty()) {
          const Glyphs pad = Spaces(cell * static_cast<int>(at / rows) - Columns(line));
          line.insert(line.end(), pad.begin(), pad.end());
        }
        line.insert(line.end(), key.begin(), key.end());
        const Glyphs gap = Spaces(kMenuKeyWidth - Columns(key));
        line.insert(line.end(), gap.begin(), gap.end());
        line.insert(line.end(), text.begin(), text.end());
      }
      Glyphs prefixed = frame.Next();
      prefixed.insert(prefixed.end(), line.begin(), line.end());
      lines_.push_back({std::move(prefixed), source, 0});
      frame.MarkUsed();
    }
    return true;
  }

  static bool RendersNothing(cmark_node* node) {
    return cmark_node_get_type(node) == CMARK_NODE_HTML_BLOCK && IsComment(Literal(node));
  }

  // The blank line goes before a block and not after it, and only once something has been drawn,
  // so skipped comments leave no stray blanks. A tight list passes tight to leave them out.
  void Blocks(cmark_node* parent, Frame& frame, bool tight) {
    bool separate = false;
    for (cmark_node* node = cmark_node_first_child(parent); node != nullptr;
         node = cmark_node_next(node)) {
      if (RendersNothing(node)) {
        continue;
      }
      if (separate && !tight) {
        Blank(frame);
      }
      Block(node, frame);
      separate = true;
    }
  }

  void Block(cmark_node* node, Frame& frame) {
    const int source = cmark_node_get_start_line(node);
    switch (cmark_node_get_type(node)) {
      case CMARK_NODE_PARAGRAPH: {
        Glyphs text;
        Inlines(node, frame.base, text, source);
        Lines(frame, text, source, 0);
        ListLinks(frame, source);
        break;
      }
      case CMARK_NODE_HEADING:
        HeadingBlock(node, frame, source);
        break;
      case CMARK_NODE_CODE_BLOCK:
        // The literal of a fenced block begins on the line after the fence, that of an indented
        // one on the block's own line.
        Code(Literal(node), frame, source + (IsFenced(node) ? 1 : 0));
        break;
      case CMARK_NODE_HTML_BLOCK:
        Code(Literal(node), frame, source);
        break;
      case CMARK_NODE_LIST:
        List(node, frame);
        break;
      case CMARK_NODE_BLOCK_QUOTE: {
        // First and rest are alike, so the bar stands before every line of the quote, the blank
        // ones between its blocks included.
        Frame quote{&frame,
                    {{kQuoteBar, Style::kLine}, {kSpace, Style::kBody}},
                    {{kQuoteBar, Style::kLine}, {kSpace, Style::kBody}},
                    Style::kQuote};
        Blocks(node, quote, false);
        break;
      }
      case CMARK_NODE_THEMATIC_BREAK: {
        const Glyphs prefix = frame.Next();
        Glyphs line = prefix;
        const int room = std::max(options_.width - Columns(prefix), kShortestRule);
        line.insert(line.end(), static_cast<std::size_t>(room), Glyph{kRuleLine, Style::kLine});
        lines_.push_back({std::move(line), source, 0});
        frame.MarkUsed();
        break;
      }
      default:
        if (TypeIs(node, "table")) {
          Table(node, frame);
        } else {
          Blocks(node, frame, false);
        }
        break;
    }
  }

  static bool IsFenced(cmark_node* node) {
    int length = 0;
    int offset = 0;
    char character = 0;
    return cmark_node_get_fenced(node, &length, &offset, &character) != 0;
  }

  void HeadingBlock(cmark_node* node, Frame& frame, int source) {
    const int level = cmark_node_get_heading_level(node);
    const Style style = HeadingStyle(level);
    Glyphs text;
    Inlines(node, style, text, source);
    const auto found = labels_.find(node);
    const std::size_t first = lines_.size();
    Lines(frame, text, source, found != labels_.end() ? found->second : char{0});
    if (level <= 2 && options_.underlines) {
      int widest = 0;
      // The underline fits the text and not the prefix: "Setup" in a quote is drawn 7 columns
      // wide, less 2 for the bar and space, so it gets 5. It starts with Rest because Lines has
      // already used up the marker.
      const int prefix = Columns(frame.Rest());
      for (std::size_t at = first; at < lines_.size(); ++at) {
        widest = std::max(widest, Columns(lines_[at].glyphs) - prefix);
      }
      Glyphs underline = frame.Rest();
      underline.insert(underline.end(), static_cast<std::size_t>(widest),
                       Glyph{level == 1 ? kDoubleLine : kRuleLine, style});
      lines_.push_back({std::move(underline), source, 0});
    }
    ListLinks(frame, source);
  }

  // Lines as they are, tabs expanded, in the code colour.
  void Code(const std::string& literal, Frame& frame, int source) {
    std::size_t start = 0;
    int number = source;
    while (start < literal.size()) {
      std::size_t end = literal.find('\n', start);
      if (end == std::string::npos) {
        end = literal.size();
      }
      std::string line;
      int column = 0;
      for (std::size_t at = start; at < end; ++at) {
        if (literal[at] == '\t') {
          // Fills up to the next stop: with stops every 4, a tab after "ab" gives 2 spaces and one
          // at column 4 gives 4. tab_stops must not be zero. Done here because Text would make
          // each tab a single space.
          const int spaces = options_.tab_stops - column % options_.tab_stops;
          line.append(static_cast<std::size_t>(spaces), ' ');
          column += spaces;
        } else {
          line.push_back(literal[at]);
          // Continuation bytes of a UTF-8 character (10xxxxxx) take no column of their own.
          column += (static_cast<unsigned char>(literal[at]) & 0xC0) == 0x80 ? 0 : 1;
        }
      }
      Glyphs glyphs = frame.Next();
      const Glyphs code = Text(line, Style::kCode, number);
      glyphs.insert(glyphs.end(), code.begin(), code.end());
      lines_.push_back({std::move(glyphs), number, 0});
      frame.MarkUsed();
      start = end + 1;
      ++number;
    }
  }

  void List(cmark_node* list, Frame& frame) {
    const bool ordered = cmark_node_get_list_type(list) == CMARK_ORDERED_LIST;
    const bool tight = cmark_node_get_list_tight(list) != 0;
    const int start = cmark_node_get_list_start(list);
    const char delimiter = cmark_node_get_list_delim(list) == CMARK_PAREN_DELIM ? ')' : '.';
    int items = 0;
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item)) {
      ++items;
    }
    // Room for the last number and its delimiter, so the numbers line up on the right: a list from
    // 9 with three items ends at 11, the width is 3, and 9 is written with a space before it.
    const int widest = static_cast<int>(std::to_string(start + items - 1).size()) + 1;
    int number = start;
    bool separate = false;
    for (cmark_node* item = cmark_node_first_child(list); item != nullptr;
         item = cmark_node_next(item), ++number) {
      if (separate && !tight) {
        Blank(frame);
      }
      separate = true;
      std::string marker;
      if (ordered) {
        marker = std::to_string(number) + delimiter;
        marker.insert(0, static_cast<std::size_t>(widest) - marker.size(), ' ');
      } else {
        // depth_ counts the lists around this one, numbered ones too, and the fourth level starts
        // over with the first bullet.
        marker.push_back(static_cast<char>(kBullets[depth_ % std::size(kBullets)]));
      }
      marker += ' ';
      if (TypeIs(item, "tasklist")) {
        marker += cmark_gfm_extensions_get_tasklist_item_checked(item)
                      ? std::string("[") + static_cast<char>(kCheckMark) + "] "
                      : std::string("[ ] ");
      }
      // The marker already holds code page 437 bytes, one to a column, so it is appended without
      // conversion and its size is the indent of the lines that follow.
      Frame inside{&frame, {}, Spaces(static_cast<int>(marker.size())), frame.base};
      Append(inside.first,
             std::span(reinterpret_cast<const uint8_t*>(marker.data()), marker.size()), frame.base);
      ++depth_;
      // Blocks would draw nothing for an item without children, marker included, so its empty text
      // goes through Lines.
      if (cmark_node_first_child(item) == nullptr) {
        Lines(inside, {}, cmark_node_get_start_line(item), 0);
      } else {
        Blocks(item, inside, tight);
      }
      --depth_;
    }
  }

  void Table(cmark_node* table, Frame& frame) {
    const uint16_t columns = cmark_gfm_extensions_get_table_columns(table);
    const uint8_t* alignments = cmark_gfm_extensions_get_table_alignments(table);
    std::vector<Align> aligns;
    for (uint16_t column = 0; column < columns; ++column) {
      const uint8_t align = alignments != nullptr ? alignments[column] : 0;
      aligns.push_back(align == 'r' ? Align::kRight : align == 'c' ? Align::kCentre : Align::kLeft);
    }
    std::vector<TableRow> rows;
    for (cmark_node* row = cmark_node_first_child(table); row != nullptr;
         row = cmark_node_next(row)) {
      TableRow drawn;
      drawn.source = cmark_node_get_start_line(row);
      drawn.header = cmark_gfm_extensions_get_table_row_is_header(row) != 0;
      for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr;
           cell = cmark_node_next(cell)) {
        TableCell text;
        Inlines(cell, frame.base, text.text, drawn.source);
        drawn.cells.push_back(std::move(text));
      }
      rows.push_back(std::move(drawn));
    }
    // Fetched before drawing and laid over the start of the table's first line, which DrawTable
    // made with the Rest prefix. This fits because both prefixes have the same width.
    const Glyphs first = frame.Next();
    std::vector<OutLine> drawn = DrawTable(rows, aligns, frame.Rest(), kTableWidth);
    if (!drawn.empty()) {
      std::copy(first.begin(), first.end(), drawn.front().glyphs.begin());
      frame.MarkUsed();
    }
    lines_.insert(lines_.end(), drawn.begin(), drawn.end());
    ListLinks(frame, cmark_node_get_start_line(table));
  }

  void Inlines(cmark_node* parent, Style style, Glyphs& out, int source) {
    for (cmark_node* node = cmark_node_first_child(parent); node != nullptr;
         node = cmark_node_next(node)) {
      switch (cmark_node_get_type(node)) {
        case CMARK_NODE_TEXT: {
          const Glyphs text = Text(Literal(node), style, source);
          out.insert(out.end(), text.begin(), text.end());
          break;
        }
        // A line end in the source is just a space, as the paragraph is wrapped anew; a hard break
        // goes in as a code of its own among the glyphs.
        case CMARK_NODE_SOFTBREAK:
          out.push_back({kSpace, style});
          break;
        case CMARK_NODE_LINEBREAK:
          out.push_back({kHardBreak, style});
          break;
        case CMARK_NODE_CODE: {
          const Glyphs code = Text(Literal(node), Inline(Style::kCode, style), source);
          out.insert(out.end(), code.begin(), code.end());
          break;
        }
        case CMARK_NODE_HTML_INLINE:
          if (IsBreakTag(Literal(node))) {
            out.push_back({kHardBreak, style});
          }
          break;  // other tags and comments show nothing
        case CMARK_NODE_EMPH:
          Inlines(node, Inline(Style::kEmphasis, style), out, source);
          break;
        case CMARK_NODE_STRONG:
          Inlines(node, Inline(Style::kStrong, style), out, source);
          break;
        case CMARK_NODE_LINK:
          Link(node, style, out, source);
          break;
        case CMARK_NODE_IMAGE: {
          const Glyphs alt = Text("[" + PlainText(node) + "]", Inline(Style::kLink, style), source);
          out.insert(out.end(), alt.begin(), alt.end());
          break;
        }
        default:
          Inlines(node, style, out, source);
          break;
      }
    }
  }

  // The style of a span inside text of `style`: headings and links keep
  // their colour through the emphasis inside them, and a document without
  // colours of spans has none.
  Style Inline(Style span, Style style) const {
    // Elsewhere the innermost span wins: strong inside emphasis is shown as strong, and emphasis
    // in a quote leaves the quote's style.
    return !options_.span_colours || IsHeading(style) || style == Style::kLink ? style : span;
  }

  void Link(cmark_node* node, Style style, Glyphs& out, int source) {
    const char* address = cmark_node_get_url(node);
    const std::string url = address != nullptr ? address : "";
    const Style shown = Inline(Style::kLink, style);
    Inlines(node, shown, out, source);
    std::string after;
    // A link within the document names its heading's F key, such as " (F3)". If the anchor is
    // unknown or its heading has no key, nothing is added.
    if (!url.empty() && url[0] == '#') {
      const auto target = slugs_.find(url.substr(1));
      if (target != slugs_.end()) {
        if (const auto label = labels_.find(target->second); label != labels_.end()) {
          after = " (" + KeyName(label->second) + ")";
        }
      }
    } else if (const std::string text = PlainText(node);
               !url.empty() && text != url && "mailto:" + text != url) {
      // The address waits here for ListLinks, and the text gets the number it will be listed
      // under. Links whose text already is the address, with or without "mailto:", are left
      // without one.
      links_.push_back(url);
      after = "[" + std::to_string(++link_count_) + "]";
    }
    const Glyphs marks = Text(after, shown, source);
    out.insert(out.end(), marks.begin(), marks.end());
  }

  // The addresses of the links of the block just drawn.
  void ListLinks(Frame& frame, int source) {
    // Numbers run on through the whole document while links_ holds just this block's: with 5
    // counted so far and 2 waiting, the list starts at 4.
    const int first = link_count_ - static_cast<int>(links_.size()) + 1;
    for (std::size_t i = 0; i < links_.size(); ++i) {
      const Glyphs line = Text("[" + std::to_string(first + static_cast<int>(i)) + "] " + links_[i],
                               Inline(Style::kLink, frame.base), source);
      Lines(frame, line, source, 0);
    }
    links_.clear();
  }

  // UTF-8 as code page 437 in a style, each character its form or stand-in;
  // counted for the conversion's note unless the text is shown a second time.
  Glyphs Text(const std::string& utf8, Style style, int source, bool counted = true) {
    document::ConversionTally again;
    document::ConversionTally& tally = counted ? out_.tally : again;
    const int unknown = tally.unknown;
    std::vector<uint8_t> codes = document::Utf8ToCp437(utf8, document::Tildes::kRaw, tally);
    // A rise in the count means that this text held an unknown character. Its line is noted once,
    // even when several pieces of text on it have them.
    if (counted && out_.tally.unknown != unknown &&
        (out_.unknown_lines.empty() || out_.unknown_lines.back() != source)) {
      out_.unknown_lines.push_back(source);
    }
    std::replace(codes.begin(), codes.end(), static_cast<uint8_t>('\t'), kSpace);
    Glyphs glyphs;
    Append(glyphs, codes, style);
    return glyphs;
  }

  void Lines(Frame& frame, const Glyphs& text, int source, char label) {
    bool first = true;
    for (Glyphs& line : Fill(text, frame.Next(), frame.Rest(), options_.width)) {
      // Only the first line carries the label, so a heading that wraps is labelled once.
      lines_.push_back({std::move(line), source, first ? label : static_cast<char>(0)});
      first = false;
    }
    frame.MarkUsed();
  }

  // Takes Rest and leaves the frame unmarked, so a blank line keeps the quote bars but does not
  // use up a marker. It borrows the source line of the line above, or 1 at the very start.
  void Blank(const Frame& frame) {
    lines_.push_back({frame.Rest(), lines_.empty() ? 1 : lines_.back().source, 0});
  }

  const MarkdownOptions& options_;
  MarkdownDocument& out_;
  std::vector<OutLine> lines_;
  cmark_node* title_node_ = nullptr;
  std::vector<Heading> menu_;
  std::map<cmark_node*, char> labels_;
  std::map<std::string, cmark_node*> slugs_;
  std::vector<std::string> links_;
  int link_count_ = 0;
  std::size_t depth_ = 0;
};

// The start line of the first node that lies deeper than kMostNesting, or 0.
// cmark's walk keeps no stack, and each node's depth is counted no further
// than the limit, so that any depth is measured at once.
int TooDeepLine(cmark_node* root) {
  cmark_iter* iter = cmark_iter_new(root);
  int line = 0;
  for (cmark_event_type event = cmark_iter_next(iter); event != CMARK_EVENT_DONE && line == 0;
       event = cmark_iter_next(iter)) {
    if (event != CMARK_EVENT_ENTER) {
      continue;
    }
    cmark_node* node = cmark_iter_get_node(iter);
    int depth = 1;
    for (cmark_node* up = cmark_node_parent(node); up != nullptr && depth <= kMostNesting;
         up = cmark_node_parent(up)) {
      ++depth;
    }
    if (depth > kMostNesting) {
      // Spans may have no line of their own: their block's.
      for (cmark_node* at = node; at != nullptr && line == 0; at = cmark_node_parent(at)) {
        line = cmark_node_get_start_line(at);
      }
      // At least 1, because 0 means that nothing lies too deep.
      line = std::max(line, 1);
    }
  }
  cmark_iter_free(iter);
  return line;
}

}  // namespace

MarkdownDocument RenderMarkdown(std::string_view markdown, const MarkdownOptions& options) {
  // Must come before the lookups below, which find an extension by name only once it is
  // registered.
  cmark_gfm_core_extensions_ensure_registered();
  const std::unique_ptr<cmark_parser, ParserDeleter> parser(
      cmark_parser_new(CMARK_OPT_VALIDATE_UTF8));
  for (const char* name : {"table", "autolink", "tasklist"}) {
    if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name)) {
      cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
  }
  cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
  const std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
  MarkdownDocument out;
  out.too_deep_line = TooDeepLine(root.get());
  // A document nested too deeply comes back with that line set and nothing drawn, which keeps the
  // recursion of the Renderer within bounds.
  if (out.too_deep_line == 0) {
    Renderer(options, out).Render(root.get());
  }
  return out;
}

}  // namespace foliant::markdown
