// The built-in guide: its first page, its menu, its sections, and that it
// never traps the reader.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "document/text_check.h"
#include "support/viewer_harness.h"

namespace foliant::testing {
namespace {

std::string GuideText() {
  std::ifstream file(std::string(FOLIANT_SOURCE_DIR) + "/docs/guide.txt", std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> GuideLines() {
  std::vector<std::string> lines;
  std::istringstream text(GuideText());
  for (std::string line; std::getline(text, line);) {
    lines.push_back(line);
  }
  return lines;
}

RunConfig GuideConfig() {
  RunConfig config;
  config.pack.title = "Foliant: the guide";
  config.pack.text_attribute = 0x1F;
  return config;
}

// "F1" ... "F10".
std::string FunctionKey(int number) {
  std::string name = "F";
  name += std::to_string(number);
  return name;
}

// The line that starts with the label for a character, or -1.
int LabelLine(const std::vector<std::string>& lines, char label) {
  const std::string mark = std::string("~#") + label;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].starts_with(mark)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The command letters of the text, in order, with the line each is on.
std::vector<std::pair<char, int>> CommandEscapes(const std::vector<std::string>& lines) {
  std::vector<std::pair<char, int>> found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (std::size_t at = 0; at + 1 < line.size(); ++at) {
      if (line[at] != '~') {
        continue;
      }
      if (line[at + 1] == '~') {
        ++at;  // a literal tilde
      } else if (line[at + 1] == '/' && at + 2 < line.size()) {
        found.emplace_back(line[at + 2], static_cast<int>(i));
        at += 2;
      }
    }
  }
  return found;
}

TEST(Guide, BuiltInGuideIsThisFile) {
  const std::string text = GuideText();
  ASSERT_FALSE(text.empty());
  document::PackOptions options = GuideConfig().pack;
  options.notice = {"The built-in guide to Foliant."};
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
  ASSERT_EQ(packed.error, "");
  EXPECT_EQ(cli::GuideImageFile(), packed.file);
}

// The guide checks as an author's text would, with nothing to warn about and
// no tilde that reads as text: it is where a newcomer learns to write one.
TEST(Guide, ChecksWithNothingToWarnAbout) {
  const document::LoadResult guide = document::DocumentImage::FromFileBytes(cli::GuideImageFile());
  ASSERT_NE(guide.image, nullptr) << guide.error;
  for (const document::Finding& finding : document::CheckDocument(*guide.image)) {
    EXPECT_NE(finding.severity, document::Severity::kWarning)
        << "line " << (finding.lines.empty() ? 0 : finding.lines.front()) << ": "
        << finding.message;
  }
  EXPECT_FALSE(document::LiteralAdvice(*guide.image).has_value());
}

TEST(Guide, FirstPageShowsTheTitleAndTheMenu) {
  ViewerHarness run(GuideText(), "", GuideConfig());
  EXPECT_EQ(run.Row(0), Padded(std::string(31, ' ') + "Foliant: the guide"));
  EXPECT_EQ(run.RowCol(), "0001/001");
  // Every function key of the menu is offered on the first page, in yellow.
  for (int key = 1; key <= 10; ++key) {
    const std::string name = FunctionKey(key) + ' ';
    bool offered = false;
    for (int row = 1; row <= 23 && !offered; ++row) {
      const std::string text = run.Row(row);
      const std::size_t at = text.find(name);
      if (at != std::string::npos && text.find_first_not_of(' ') == at) {
        offered = true;
        EXPECT_EQ(run.machine().At(row, static_cast<int>(at)).attribute, 0x1E) << name;
        EXPECT_EQ(run.machine().At(row, 20).attribute, 0x1F) << name;
      }
    }
    EXPECT_TRUE(offered) << name << "is not in the menu";
  }
  // The guide's own key help in the status bar.
  EXPECT_EQ(run.Text(24, 0, 14), "F1-F9 sections");
}

// Each function key has its label at the start of a line (a label further in
// would shift the window sideways), and each label is there once.
TEST(Guide, EveryMenuKeyHasItsLabel) {
  const std::vector<std::string> lines = GuideLines();
  for (char label = '0'; label <= '9'; ++label) {
    const int line = LabelLine(lines, label);
    EXPECT_GE(line, 0) << "no label " << label;
    int count = 0;
    for (const std::string& text : lines) {
      for (std::size_t at = text.find(std::string("~#") + label); at != std::string::npos;
           at = text.find(std::string("~#") + label, at + 1)) {
        if (at == 0 || text[at - 1] != '~') {
          ++count;
        }
      }
    }
    EXPECT_EQ(count, 1) << "label " << label;
  }
}

// The guide must never trap its reader: no command, no quit, no jump, no
// restricted keys, nothing that sends the view back by itself except the
// slide show's end.
TEST(Guide, HoldsOnlySafeCommandEscapes) {
  const std::vector<std::string> lines = GuideLines();
  const std::set<char> safe = {'F', 'H', 'O', 'N', 'S', 'Z', 'W'};
  int starts = 0;
  int ends = 0;
  for (const auto& [letter, line] : CommandEscapes(lines)) {
    EXPECT_TRUE(safe.contains(letter)) << "escape " << letter << " on line " << line;
    starts += letter == 'S';
    ends += letter == 'Z';
  }
  // The slide show: its start and its way back are never on one page, and
  // the way back is on the last line, so that only scrolling draws it alone.
  ASSERT_EQ(starts, 1);
  ASSERT_EQ(ends, 1);
  int start_line = -1;
  int end_line = -1;
  for (const auto& [letter, line] : CommandEscapes(lines)) {
    if (letter == 'S') {
      start_line = line;
    } else if (letter == 'Z') {
      end_line = line;
    }
  }
  EXPECT_EQ(start_line, LabelLine(lines, '9'));
  EXPECT_GE(end_line - start_line, 23);
  EXPECT_EQ(end_line, static_cast<int>(lines.size()) - 1);
}

// Paging through the whole guide and back never ends the program; the W
// escape's page takes a key of its own, and the slide show stops at a key.
TEST(Guide, PagingThroughDoesNotTrapTheReader) {
  std::string keys;
  for (int i = 0; i < 20; ++i) {
    keys += "wait:1 PgDn ";
  }
  ViewerHarness run(GuideText(), keys + "wait:1 Home", GuideConfig());
  EXPECT_FALSE(run.ended());
  EXPECT_EQ(run.RowCol(), "0001/001");
  EXPECT_EQ(run.Row(0), Padded(std::string(31, ' ') + "Foliant: the guide"));

  ViewerHarness left(GuideText(), keys + "wait:1 Esc", GuideConfig());
  EXPECT_TRUE(left.ended());
}

// End shows the last page, whose last line ends the slide show: back to the
// menu, and nothing scrolls.
TEST(Guide, EndGoesBackToTheMenu) {
  ViewerHarness run(GuideText(), "End wait:100", GuideConfig());
  EXPECT_EQ(run.viewer().view().top_line, 0);
  EXPECT_EQ(run.viewer().requests().auto_mode, escapes::AutoMode::kNone);
  EXPECT_FALSE(run.ended());
}

// Each function key of the menu brings its section's heading to the top.
TEST(Guide, EachFunctionKeyLandsOnItsSection) {
  const std::vector<std::string> lines = GuideLines();
  for (int key = 1; key <= 10; ++key) {
    const char label = key == 10 ? '0' : static_cast<char>('0' + key);
    ViewerHarness run(GuideText(), FunctionKey(key), GuideConfig());
    const int line = LabelLine(lines, label);
    EXPECT_EQ(run.viewer().view().top_line, line) << "F" << key;
    EXPECT_EQ(run.viewer().view().horizontal_offset, 0) << "F" << key;
    if (key != 10) {
      EXPECT_EQ(run.Text(1, 0, 3), std::to_string(key) + ". ") << "F" << key;
    }
  }
}

// F9 plays the slide show from its heading, and its end goes back to the menu.
TEST(Guide, SlideShowPlaysAndReturns) {
  const std::vector<std::string> lines = GuideLines();
  ViewerHarness started(GuideText(), "F9 wait:16", GuideConfig());
  EXPECT_EQ(started.viewer().view().top_line, LabelLine(lines, '9') + 2);
  EXPECT_EQ(started.viewer().requests().auto_mode, escapes::AutoMode::kForward);

  // One line every 8 ticks up to the page whose last row is the guide's last
  // line: the step before it still plays, the step that draws it goes back.
  const int last_top = static_cast<int>(lines.size()) - 23;
  const int steps = last_top - LabelLine(lines, '9');
  ViewerHarness almost(GuideText(), "F9 wait:" + std::to_string(8 * (steps - 1)), GuideConfig());
  EXPECT_EQ(almost.viewer().view().top_line, last_top - 1);
  EXPECT_EQ(almost.viewer().requests().auto_mode, escapes::AutoMode::kForward);

  // Back at the menu, exactly as it first showed, and nothing scrolls.
  const ViewerHarness menu(GuideText(), "", GuideConfig());
  const std::string show_ends = "F9 wait:" + std::to_string(8 * steps);
  for (const std::string& keys : {show_ends, std::string("F9 wait:1000")}) {
    SCOPED_TRACE(keys);
    ViewerHarness done(GuideText(), keys, GuideConfig());
    EXPECT_EQ(done.viewer().view().top_line, 0);
    EXPECT_EQ(done.viewer().requests().auto_mode, escapes::AutoMode::kNone);
    EXPECT_FALSE(done.ended());
    for (int row = 0; row < platform::kRows; ++row) {
      for (int column = 0; column < platform::kColumns; ++column) {
        ASSERT_EQ(done.machine().At(row, column), menu.machine().At(row, column))
            << "row " << row << " column " << column;
      }
    }
  }

  ViewerHarness stopped(GuideText(), "F9 wait:20 Up", GuideConfig());
  EXPECT_EQ(stopped.viewer().view().top_line, LabelLine(lines, '9') + 2);
  EXPECT_EQ(stopped.viewer().requests().auto_mode, escapes::AutoMode::kNone);
}

}  // namespace
}  // namespace foliant::testing
