// pack --markdown as an author meets it: this repository's README made a
// document that pages from its top to its end and whose F keys go to its
// sections, check's report in the Markdown's own lines, the title, and a
// viewer that carries no Markdown parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "support/cli_fixture.h"

namespace foliant::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The first `count` characters of UTF-8 text, without trailing spaces.
std::string Columns(const std::string& text, int count) {
  std::size_t at = 0;
  for (int seen = 0; at < text.size() && seen < count; ++at) {
    while (at + 1 < text.size() && (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
      ++at;
    }
    ++seen;
  }
  std::string cut = text.substr(0, at);
  cut.erase(cut.find_last_not_of(' ') + 1);
  return cut;
}

class MarkdownTest : public CliTest {
 protected:
  // The screen's rows after the keys, as shot writes them, without trailing spaces.
  std::vector<std::string> Screen(const std::string& file, const std::string& keys) {
    const Outcome shot = Run({"shot", file, "--keys", keys});
    EXPECT_EQ(shot.status, 0) << shot.err;
    std::vector<std::string> rows = Lines(shot.out);
    for (std::string& row : rows) {
      row = Columns(row, 80);
    }
    return rows;
  }
};

// The repository's README, packed as the README says, pages from its top to
// its end: every line of the document shows in the window on the way, and
// no tilde of its text acts as an escape.
TEST_F(MarkdownTest, TheReadmePagesFromTopToEnd) {
  fs::copy_file(fs::path(FOLIANT_SOURCE_DIR) / "README.md", Path("README.md"));
  const Outcome packed = Run({"pack", "README.md", "--markdown", "-o", "readme"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err.find("warning"), std::string::npos) << packed.err;
  // Off a terminal the document writes its text as the window shows it.
  const Outcome text = Run({}, "", Path("readme").string());
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_GT(lines.size(), 300u);
  const int last_top = static_cast<int>(lines.size()) - 23;
  std::string keys;
  for (int top = 0;; top = std::min(top + 23, last_top)) {
    const std::vector<std::string> rows = Screen("readme", keys.empty() ? "wait:1" : keys);
    ASSERT_EQ(rows.size(), 25u);
    for (int row = 1; row <= 23; ++row) {
      ASSERT_EQ(rows[static_cast<std::size_t>(row)],
                Columns(lines[static_cast<std::size_t>(top + row - 1)], 80))
          << "line " << top + row << " after '" << keys << "'";
    }
    char status[16];
    std::snprintf(status, sizeof status, "Row=%04d", top + 1);
    EXPECT_NE(rows[24].find(status), std::string::npos) << rows[24];
    if (top == last_top) {
      break;
    }
    keys += "PgDn ";
  }
}

// Each F key goes to the heading that the first screen lists beside it.
TEST_F(MarkdownTest, TheReadmesKeysGoToItsSections) {
  fs::copy_file(fs::path(FOLIANT_SOURCE_DIR) / "README.md", Path("README.md"));
  ASSERT_EQ(Run({"pack", "README.md", "--markdown", "--quiet", "-o", "readme"}).status, 0);
  const std::vector<std::string> first = Screen("readme", "wait:1");
  EXPECT_EQ(first[0].substr(first[0].find_first_not_of(' ')), "Foliant");  // the title bar
  for (int key = 1; key <= 10; ++key) {
    // The menu's entry for the key: "F3  The command line", two to a row.
    const std::string name = "F" + std::to_string(key) + (key < 10 ? "  " : " ");
    std::string heading;
    for (const std::string& row : first) {
      if (const std::size_t at = row.find(name); at != std::string::npos) {
        heading = row.substr(at + name.size());
        heading = heading.substr(0, heading.find("  F"));
        heading.erase(heading.find_last_not_of(' ') + 1);
      }
    }
    ASSERT_FALSE(heading.empty()) << "no F" << key << " on the first screen";
    if (heading.size() > 3 && heading.compare(heading.size() - 3, 3, "...") == 0) {
      heading.resize(heading.size() - 3);
    }
    const std::vector<std::string> jumped = Screen("readme", "F" + std::to_string(key));
    EXPECT_EQ(jumped[1].substr(0, heading.size()), heading) << "F" << key;
    // Its underline, or (where the README packs only without them) none.
    EXPECT_TRUE(jumped[2].empty() || jumped[2].substr(0, 3) == "\u2500") << jumped[2];
    EXPECT_NE(jumped[24].find("Col=001"), std::string::npos) << jumped[24];
  }
}

// check --markdown reports on the Markdown's lines, not the document's.
TEST_F(MarkdownTest, CheckNamesTheMarkdownsLines) {
  Write("doc.md",
        "# Title\n\n## One\n\nA long paragraph " + std::string(100, 'x') +
            "\nthat goes on.\n\nText with \U0001F600 and F5.\n\n| a | b |\n|---|---|\n| ~/X | "
            "\U0001F600 |\n");
  const Outcome checked = Run({"check", "doc.md", "--markdown"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "doc.md: note: rendered from Markdown; F1 goes to its first heading; converted from "
            "UTF-8 to code page 437 (2 characters beyond ASCII)\n"
            "doc.md:8: warning: 2 characters have no code page 437 form and became '?' (lines 8, "
            "12)\n"
            "doc.md:8: warning: F5 is named, but no line defines label 5 (~#5), so F5 does "
            "nothing\n"
            "doc.md: note: the text and its line table take 312 of the 59544 bytes a document "
            "can hold (0%)\n"
            "doc.md: 2 warnings\n");
}

// A text nested deeper than Markdown is rendered is refused as pack refuses
// a text, in one line that names where, and nothing is written.
TEST_F(MarkdownTest, RefusesATextNestedTooDeep) {
  Write("deep.md", "Intro\n\n" + std::string(50000, '>') + " x\n");
  for (const char* command : {"check", "pack"}) {
    const Outcome refused = Run({command, "deep.md", "--markdown", "-o", "deep"});
    EXPECT_EQ(refused.status, 2) << command;
    EXPECT_EQ(refused.out, "") << command;
    EXPECT_EQ(refused.err.rfind("foliant: deep.md:3: block quotes, lists and emphasis lie", 0), 0u)
        << refused.err;
    EXPECT_EQ(std::count(refused.err.begin(), refused.err.end(), '\n'), 1) << refused.err;
    EXPECT_FALSE(fs::exists(Path("deep"))) << command;
  }
}

// The first level-one heading is the title, unless --title gives one.
TEST_F(MarkdownTest, TheTitleIsTheFirstLevelOneHeading) {
  Write("doc.md", "Intro\n\n# Caf\u00E9 \u2014 the menu\n\n# Second\n");
  ASSERT_EQ(Run({"pack", "doc.md", "--markdown", "--image", "-o", "doc.img"}).status, 0);
  EXPECT_EQ(Screen("doc.img", "wait:1")[0], std::string(32, ' ') + "Caf\u00E9 -- the menu");
  ASSERT_EQ(
      Run({"pack", "doc.md", "--markdown", "--image", "-o", "doc.img", "--title", "Mine"}).status,
      0);
  EXPECT_EQ(Screen("doc.img", "wait:1")[0], std::string(38, ' ') + "Mine");
}

// A Markdown text in code page 437 is read as such; one that is neither
// UTF-8 nor said to be code page 437 is read as code page 437, with a
// warning.
TEST_F(MarkdownTest, ReadsCodePage437) {
  Write("doc.md", "caf\x82 \xC9\xCD\xBB\n");
  ASSERT_EQ(Run({"pack", "doc.md", "--markdown", "--cp437", "--image", "-o", "doc.img"}).status, 0);
  EXPECT_EQ(Screen("doc.img", "wait:1")[1], "caf\u00E9 \u2554\u2550\u2557");
  const Outcome guessed = Run({"check", "doc.md", "--markdown"});
  EXPECT_NE(guessed.out.find("warning: bytes beyond ASCII that are not UTF-8 are read as code "
                             "page 437"),
            std::string::npos)
      << guessed.out;
}

// A Markdown text whose document would not fit in full is rendered without
// the colours of its spans, and one that does not fit then either is
// refused with the last line of the Markdown that would fit.
TEST_F(MarkdownTest, ALargeTextIsMadeCompactToFit) {
  std::string line;
  for (int i = 0; i < 6; ++i) {
    line += "a `b` ";  // "a b": 4 columns, and 6 bytes of colours
  }
  std::string markdown;
  for (int i = 0; i < 1000; ++i) {
    markdown += line + "\n\n";  // with its blank line 66 bytes in a document, 31 compact
  }
  Write("doc.md", markdown);
  const Outcome compact = Run({"check", "doc.md", "--markdown"});
  EXPECT_EQ(compact.status, 0);
  EXPECT_EQ(compact.out.substr(0, compact.out.find('\n')),
            "doc.md: note: rendered from Markdown without the lines under its headings and the "
            "colours of its spans, which would not fit");
  Write("doc.md", markdown + markdown);
  const Outcome refused = Run({"check", "doc.md", "--markdown"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("it would hold the text up to line 3839"), std::string::npos)
      << refused.err;
}

// The Markdown parser is the tool's: a packed document's viewer has none of it.
TEST_F(MarkdownTest, TheViewerCarriesNoMarkdownParser) {
  Write("doc.md", "# A\n\ntext\n");
  ASSERT_EQ(Run({"pack", "doc.md", "--markdown", "--quiet", "-o", "doc"}).status, 0);
  const std::string cmark_name = "table_header";  // a node's type in cmark-gfm
  EXPECT_EQ(Read("doc").find(cmark_name), std::string::npos);
  EXPECT_NE(ReadAll(FOLIANT_BINARY).find(cmark_name), std::string::npos);
}

}  // namespace
}  // namespace foliant::testing
