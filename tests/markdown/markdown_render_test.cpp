// Markdown as the viewer shows it: each element of a small text rendered,
// packed and run on the headless machine, and the screen it gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "markdown/markdown_document.h"
#include "support/case_names.h"
#include "support/test_support.h"

namespace foliant::markdown {
namespace {

using foliant::testing::CaseName;
using foliant::testing::HeadlessRun;
using foliant::testing::PrintTo;

// The document made of a Markdown text, and the viewer run on it.
struct Shown {
  MarkdownDocument rendered;
  std::unique_ptr<HeadlessRun> run;

  // A row of the window without its trailing spaces, as code page 437 bytes.
  std::string Row(int row) const {
    std::string text = run->Row(row);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
  }
};

Shown Show(const std::string& markdown,
           const std::string& keys = "",
           MarkdownOptions options = {}) {
  Shown shown;
  shown.rendered = RenderMarkdown(markdown, options);
  foliant::testing::RunConfig config;
  config.pack.title.assign(shown.rendered.title.begin(), shown.rendered.title.end());
  config.pack.text_attribute = options.text_attribute;
  shown.run = std::make_unique<HeadlessRun>(
      std::string(shown.rendered.text.begin(), shown.rendered.text.end()), keys, config);
  return shown;
}

// A cell that a case looks at: its row, its column, and the colour it has.
struct Colour {
  int row;
  int column;
  uint8_t attribute;
};

struct ElementCase {
  const char* name;
  std::string markdown;
  std::vector<std::string> rows;  // the window's rows from row 1 on, code page 437
  std::vector<Colour> colours;
};

class ElementTest : public ::testing::TestWithParam<ElementCase> {};

TEST_P(ElementTest, ShowsAsItShould) {
  const ElementCase& c = GetParam();
  const Shown shown = Show(c.markdown);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(shown.Row(static_cast<int>(i) + 1), c.rows[i]) << "row " << i + 1;
  }
  EXPECT_EQ(shown.Row(static_cast<int>(c.rows.size()) + 1), "") << "the row after the last";
  for (const Colour& colour : c.colours) {
    EXPECT_EQ(shown.run->Attribute(colour.row, colour.column), colour.attribute)
        << "row " << colour.row << ", column " << colour.column;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Elements,
    ElementTest,
    ::testing::Values(
        ElementCase{"Paragraphs",
                    "One paragraph\nover two lines.\n\nAnother.\n",
                    {"One paragraph over two lines.", "", "Another."},
                    {{1, 0, 0x1F}}},
        ElementCase{"FilledTo78",
                    std::string(20, 'a') + " " + std::string(20, 'b') + " " + std::string(20, 'c') +
                        " " + std::string(20, 'd') + "\n",
                    {std::string(20, 'a') + " " + std::string(20, 'b') + " " + std::string(20, 'c'),
                     std::string(20, 'd')},
                    {}},
        ElementCase{"InlineColours",
                    "a *b* **c** `d` _e_\n",
                    {"a b c d e"},
                    {{1, 0, 0x1F}, {1, 2, 0x1B}, {1, 4, 0x1E}, {1, 6, 0x1A}, {1, 8, 0x1B}}},
        ElementCase{"Heading",
                    "# Title\n\nText\n",
                    {"Title", "\xCD\xCD\xCD\xCD\xCD", "", "Text"},
                    {{1, 0, 0x1E}, {2, 4, 0x1E}, {4, 0, 0x1F}}},
        ElementCase{"CodeBlock",
                    "```\nint x;\n\tif (~x) {}\n```\n\n    indented\n",
                    {"int x;", "        if (~x) {}", "", "indented"},
                    {{1, 0, 0x1A}, {2, 8, 0x1A}, {4, 0, 0x1A}}},
        // Past the 80th column a line is in the text's colour: the viewer
        // never reads an escape there, so none could bring the colour back.
        ElementCase{"LongCodeLine",
                    "```\n" + std::string(100, 'x') + "\n```\nafter\n",
                    {std::string(80, 'x'), "", "after"},
                    {{1, 78, 0x1A}, {1, 79, 0x1F}, {3, 0, 0x1F}}},
        ElementCase{"Lists",
                    "- one\n- two\n  - inner\n    - deepest\n- [x] done\n- [ ] to do\n",
                    {"\x07 one", "\x07 two", "  - inner", "    \xF9 deepest", "\x07 [\xFB] done",
                     "\x07 [ ] to do"},
                    {}},
        ElementCase{"HangingLines",
                    "- " + std::string(40, 'a') + " " + std::string(40, 'b') + "\n",
                    {"\x07 " + std::string(40, 'a'), "  " + std::string(40, 'b')},
                    {}},
        ElementCase{"OrderedLists",
                    "8. eight\n9. nine\n10. ten\n\n1) loose\n\n2) list\n",
                    {" 8. eight", " 9. nine", "10. ten", "", "1) loose", "", "2) list"},
                    {}},
        ElementCase{"BlockQuotes",
                    "> quoted *text*\n>\n> > nested\n",
                    {"\xB3 quoted text", "\xB3", "\xB3 \xB3 nested"},
                    {{1, 0, 0x17}, {1, 2, 0x17}, {1, 9, 0x1B}}},
        ElementCase{"Table",
                    "| Left | Centre | Right |\n|:--|:-:|--:|\n| a | b | c |\n| long cell | x | "
                    "12345 |\n",
                    {" Left      \xB3 Centre \xB3 Right",
                     "\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD"
                     "\xCD\xD8\xCD\xCD\xCD\xCD\xCD\xCD\xCD",
                     " a         \xB3   b    \xB3     c", " long cell \xB3   x    \xB3 12345"},
                    {{1, 1, 0x1E}, {3, 1, 0x1F}, {1, 11, 0x1F}}},
        ElementCase{"Rule",
                    "above\n\n---\n\nbelow\n",
                    {"above", "", std::string(78, '\xC4'), "", "below"},
                    {{3, 0, 0x17}}},
        ElementCase{"Links",
                    "See [the site](https://example.com/) and <https://auto.example/>.\n",
                    {"See the site[1] and https://auto.example/.", "[1] https://example.com/"},
                    {{1, 4, 0x1D}, {1, 12, 0x1D}, {2, 0, 0x1D}}},
        ElementCase{"Images", "![a diagram](d.png)\n", {"[a diagram]"}, {{1, 1, 0x1D}}},
        // Every tilde is shown as written: none is an escape.
        ElementCase{"Tildes",
                    "~/X{rm -rf} ~~ ~1F ~#1 `~/Q`\n\n~~~\n~/T\n~~~\n",
                    {"~/X{rm -rf} ~~ ~1F ~#1 ~/Q", "", "~/T"},
                    {{1, 15, 0x1F}}},
        ElementCase{"Html",
                    "<!-- hidden -->\n\none<br>two <kbd>Esc</kbd>\n\n<div>\nblock\n</div>\n",
                    {"one", "two Esc", "", "<div>", "block", "</div>"},
                    {}},
        ElementCase{"Typography",
                    "\u201CQuoted\u201D \u2014 it\u2019s\u2026 caf\u00E9 \u0141\u00F3d\u017A\n",
                    {"\"Quoted\" -- it's... caf\x82 L\xA2"
                     "dz"},
                    {}},
        ElementCase{"HardBreaks", "one  \ntwo\\\nthree\n", {"one", "two", "three"}, {}}),
    CaseName());

// The first ten headings of the top levels get the F keys: the first screen
// lists them, and each key shows its heading at the top of the window.
TEST(Menu, ListsTheTopHeadingsOnTheFirstScreen) {
  std::string markdown = "# The title\n\nIntro.\n\n";
  for (int i = 1; i <= 12; ++i) {
    markdown += "## Section " + std::to_string(i) + "\n\nText " + std::to_string(i) + ".\n\n";
    markdown += "### Sub " + std::to_string(i) + "\n\nMore.\n\n";
  }
  const Shown first = Show(markdown);
  EXPECT_EQ(first.rendered.menu_size, 10);
  EXPECT_EQ(std::string(first.rendered.title.begin(), first.rendered.title.end()), "The title");
  EXPECT_EQ(first.Row(1), "The title");
  EXPECT_EQ(first.Row(4), "F1  Section 1" + std::string(27, ' ') + "F6  Section 6");
  EXPECT_EQ(first.Row(8), "F5  Section 5" + std::string(27, ' ') + "F10 Section 10");
  EXPECT_EQ(first.Row(9), "");
  EXPECT_EQ(first.Row(10), "Intro.");
  EXPECT_EQ(first.run->Attribute(4, 0), 0x1E);
  EXPECT_EQ(first.run->Attribute(4, 4), 0x1F);
  for (int key = 1; key <= 10; ++key) {
    const Shown jumped = Show(markdown, "F" + std::to_string(key));
    EXPECT_EQ(jumped.Row(1), "Section " + std::to_string(key)) << "F" << key;
    EXPECT_EQ(jumped.run->RowCol().substr(5), "001") << "F" << key;  // no sideways shift
  }
}

// With fewer headings at the top level than keys, the next level fills the
// menu, in the order of the text.
TEST(Menu, TakesTheNextLevelInOrder) {
  const Shown shown = Show("## A\n\n### A.1\n\n### A.2\n\n## B\n\n#### deep\n");
  EXPECT_EQ(shown.rendered.menu_size, 4);
  EXPECT_EQ(shown.Row(1), "F1  A");
  EXPECT_EQ(shown.Row(4), "F4  B");
  EXPECT_EQ(shown.Row(5), "");
  EXPECT_EQ(shown.Row(6), "A");
  const Shown jumped = Show("## A\n\n### A.1\n\n### A.2\n\n## B\n\n#### deep\n", "F3");
  EXPECT_EQ(jumped.Row(1), "A.2");
}

// A link to a heading's anchor names the F key that goes there.
TEST(Menu, AnchorLinksNameTheirKeys) {
  const Shown shown = Show("See [the end](#the-end-part).\n\n## Start\n\n## The End, Part\n");
  EXPECT_EQ(shown.Row(4), "See the end (F2).");
}

// The colours keep the document's background and stand out from its text.
TEST(Colours, FollowTheDocumentsColour) {
  MarkdownOptions options;
  options.text_attribute = 0x70;  // black on grey
  const Shown shown = Show("# T\n\n*e* **s** `c`\n", "", options);
  EXPECT_EQ(shown.run->Attribute(1, 0), 0x71);
  EXPECT_EQ(shown.run->Attribute(4, 0), 0x75);
  EXPECT_EQ(shown.run->Attribute(4, 2), 0x74);
  EXPECT_EQ(shown.run->Attribute(4, 4), 0x72);
  options.text_attribute = 0x0E;  // yellow on black: headings not yellow too
  EXPECT_EQ(Show("# T\n", "", options).run->Attribute(1, 0), 0x0F);
}

// Wherever the window starts, each line shows in its own colours: every
// line ends in the document's colour.
TEST(Colours, EveryLineStartsInTheTextsColour) {
  std::string markdown;
  for (int i = 0; i < 30; ++i) {
    markdown +=
        "```\n" + std::string(90, 'c') + "\n```\n\nplain " + std::to_string(i) + " **strong**\n\n";
  }
  for (const char* keys : {"", "Down", "PgDn Up", "PgDn PgDn Up Up Down", "End", "Right"}) {
    const Shown shown = Show(markdown, keys);
    for (int row = 1; row <= 23; ++row) {
      if (shown.Row(row).rfind("plain", 0) == 0) {
        EXPECT_EQ(shown.run->Attribute(row, 0), 0x1F) << keys << ", row " << row;
      }
    }
  }
}

// For a text that would not fit: headings without their lines, and then
// spans without their colours.
TEST(Rendering, CanLeaveOutUnderlinesAndSpanColours) {
  MarkdownOptions options;
  options.underlines = false;
  const std::string markdown = "# T\n\n*e* **s** `c` [l](http://x)\n";
  const Shown plain = Show(markdown, "", options);
  EXPECT_EQ(plain.Row(2), "");
  EXPECT_EQ(plain.Row(3), "e s c l[1]");
  EXPECT_EQ(plain.run->Attribute(3, 4), 0x1A);
  options.span_colours = false;
  const Shown shown = Show(markdown, "", options);
  EXPECT_EQ(shown.Row(1), "T");
  EXPECT_EQ(shown.Row(2), "");
  EXPECT_EQ(shown.Row(3), "e s c l[1]");
  for (const int column : {0, 2, 4, 6, 7}) {
    EXPECT_EQ(shown.run->Attribute(3, column), 0x1F) << column;
  }
  EXPECT_EQ(shown.run->Attribute(1, 0), 0x1E);  // the heading keeps its colour
}

TEST(Rendering, NamesTheLinesOfTheMarkdown) {
  const MarkdownDocument rendered = RenderMarkdown("# T\n\none\ntwo \U0001F600\n\n- a\n- b\n", {});
  // Title, underline, blank, the paragraph, blank, two items.
  EXPECT_EQ(rendered.source_lines, (std::vector<int>{1, 1, 1, 3, 3, 6, 7}));
  EXPECT_EQ(rendered.unknown_lines, (std::vector<int>{3}));
  EXPECT_EQ(rendered.tally.unknown, 1);
  EXPECT_EQ(rendered.menu_size, 0);
}

// A rule inside containers that leave it no room still shows, past them.
TEST(Rendering, DrawsARuleWhereItsContainersFillTheWidth) {
  MarkdownOptions options;
  options.width = 20;
  std::string quotes;
  for (int i = 0; i < 12; ++i) {
    quotes += "\xB3 ";
  }
  const Shown shown = Show(std::string(12, '>') + " ---\n", "", options);
  EXPECT_EQ(shown.Row(1), quotes + "\xC4\xC4\xC4");
}

// Blocks and spans nested as deep as the renderer follows render; one level
// more names the line where it happens, and nothing is rendered.
struct NestingCase {
  const char* name;
  std::string (*markdown)(int levels);
  int deepest;  // the levels that kMostNesting lets through
};

class NestingTest : public ::testing::TestWithParam<NestingCase> {};

TEST_P(NestingTest, StopsAtTheDeepestThatRenders) {
  const NestingCase& c = GetParam();
  const MarkdownDocument deepest = RenderMarkdown("intro\n\n" + c.markdown(c.deepest), {});
  EXPECT_EQ(deepest.too_deep_line, 0);
  EXPECT_NE(std::string(deepest.text.begin(), deepest.text.end()).find("x"), std::string::npos);
  for (const int levels : {c.deepest + 1, 100000}) {
    const MarkdownDocument refused = RenderMarkdown("intro\n\n" + c.markdown(levels), {});
    EXPECT_EQ(refused.too_deep_line, 3) << levels;
    EXPECT_TRUE(refused.text.empty()) << levels;
  }
}

std::string Repeated(const std::string& piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += piece;
  }
  return text;
}

INSTANTIATE_TEST_SUITE_P(
    Nesting,
    NestingTest,
    ::testing::Values(
        // The document, then a level for each quote, the paragraph and its text.
        NestingCase{"BlockQuotes", [](int levels) { return Repeated(">", levels) + " x\n"; },
                    kMostNesting - 3},
        // Two for each list: the list and its item.
        NestingCase{"Lists", [](int levels) { return Repeated("- ", levels) + "x\n"; },
                    (kMostNesting - 3) / 2},
        NestingCase{"Emphasis",
                    [](int levels) {
                      return Repeated("*a ", levels) + "x" + Repeated(" b*", levels) + "\n";
                    },
                    kMostNesting - 3}),
    CaseName());

}  // namespace
}  // namespace foliant::markdown
