// What the packer tells an author about a document, on small documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/document_image.h"
#include "document/packer.h"
#include "document/text_check.h"
#include "support/case_names.h"

namespace foliant::document {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

// Packs the text and loads the packed bytes back, so the checks run on an image as a reader would
// open it, not on the raw text. The size comes from the string and not from a terminator.
std::unique_ptr<DocumentImage> Image(const std::string& text) {
  const PackResult packed =
      PackImage(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), {});
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so compiles only
  // in a function returning void. After a failure the code goes on, and the result may be null.
  EXPECT_EQ(packed.error, "");
  LoadResult loaded = DocumentImage::FromFileBytes(packed.file);
  EXPECT_EQ(loaded.error, "");
  // The image is a member of a local, which a plain return would try to copy; a unique_ptr can
  // only be moved.
  return std::move(loaded.image);
}

// A warning as a test names it: its lines and parts of its message.
struct Expected {
  std::vector<int> lines;
  // Each part may stand anywhere in the message; their order and the words between them are not
  // checked.
  std::vector<std::string> parts;
};

struct CheckCase {
  const char* name;
  std::string text;
  std::vector<Expected> warnings;  // in the order of their first lines
};

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

// Findings and expectations are matched by index and must be equal in number, so a case with no
// warnings proves that its text raises none.
TEST_P(CheckTest, WarnsAboutWhatTheDocumentWillDo) {
  const CheckCase& c = GetParam();
  const std::unique_ptr<DocumentImage> image = Image(c.text);
  ASSERT_TRUE(image);
  const std::vector<Finding> found = CheckDocument(*image);
  // Every finding in one string, so that a wrong count shows which warnings were missing or extra.
  std::string all;
  for (const Finding& finding : found) {
    all += LineList(finding.lines) + ": " + finding.message + "\n";
  }
  // Fatal, because the loop below indexes c.warnings by the position in found.
  ASSERT_EQ(found.size(), c.warnings.size()) << all;
  for (std::size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(found[i].severity, Severity::kWarning);
    EXPECT_EQ(found[i].lines, c.warnings[i].lines) << found[i].message;
    for (const std::string& part : c.warnings[i].parts) {
      EXPECT_NE(found[i].message.find(part), std::string::npos) << found[i].message;
    }
    // A message quotes text from the document, and no control byte may get through: in
    // RunWithControls the escape byte 1Bh must come out as an arrow. The cast matters where char
    // is signed: the arrow's first UTF-8 byte, E2h, would be -30 and count as below 20h.
    for (const char byte : found[i].message) {
      EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F) << found[i].message;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents,
    CheckTest,
    ::testing::Values(
        CheckCase{"Plain", "Just text.\nMore text, ~~ and a tilde ~ alone.\n", {}},
        CheckCase{"UsualEscapes",
                  "~1F~/H{Title}~/F{Esc quits}~/P~/R~/S~/B~/Z~/Q~/O~/N~/W~/U~/D~/T\n"
                  "~1Eyellow~1F ~/{find me}\n",
                  {}},
        CheckCase{"RunEscape",
                  "intro\n~/X{make install}\n",
                  {{{2}, {"runs the command 'make install'"}}}},
        CheckCase{"RunWithoutCommand", "~/X\n", {{{1}, {"runs nothing"}}}},
        CheckCase{"RunWithControls",
                  "~/X{a\x1B[2Jb}\n",
                  {{{1}, {"runs the command 'a\u2190[2Jb'"}}}},
        CheckCase{"PathThatScrolls",
                  "Put it in ~/Documents please.\n",
                  {{{1}, {"'~/Documents'", "looks like a path", "~/D", "scrolls down", "~~/"}}}},
        CheckCase{"PathThatRestrictsKeys",
                  "\n\ncd ~/Projects/x\n",
                  {{{3}, {"'~/Projects/x'", "~/P", "only F1-F10"}}}},
        CheckCase{"DotFile",
                  "edit ~/.bashrc\n",
                  {{{1}, {"'~/.bashrc'", "'~/.'", "does nothing", "~~/"}}}},
        CheckCase{"LowerCaseLetter", "see ~/bin\n", {{{1}, {"'~/bin'", "does nothing"}}}},
        CheckCase{"TildeSlashAtLineEnd", "ends with ~/\n", {{{1}, {"end of a line"}}}},
        CheckCase{"EscapeThenSpace", "~/S go\n", {}},
        CheckCase{"EscapesInAWord", "[~/Osecret~/N] x~/Oabc~/Nz\n", {}},
        CheckCase{"DroppedTildes",
                  "about ~5 minutes\n~{not a brace}\n",
                  {{{1}, {"'~5' shows as '5'"}}, {{2}, {"'~{' shows as '{'"}}}},
        CheckCase{"LabelNoKeyReaches", "x ~#a y\n", {{{1}, {"'~#a'", "only 0-9"}}}},
        CheckCase{"JumpWithoutLabel",
                  "~#1one\n~/1 ~/2\n",
                  {{{2}, {"~/2 jumps to label 2", "no line defines"}}}},
        CheckCase{"LabelTwice",
                  "~#3a\nb\n~#3c\n~/3\n",
                  {{{1, 3}, {"label 3 is defined 2 times", "F3"}}}},
        // Inside braced text a label is still one for the label jump.
        CheckCase{"LabelInBracedText", "~/H{~#4}\n~/4\n", {}},
        CheckCase{"KeysInTheStatusBar",
                  "~/F{F1 intro  F2 more  F10 menu}\n~#1\n~#0\n",
                  {{{1}, {"F2 is named", "label 2", "~#2"}}}},
        CheckCase{"KeyRangeInTheStatusBar",
                  "~/F{F1-F3 sections}\n~#1\n~#3\n",
                  {{{1}, {"F2 is named"}}}},
        CheckCase{"KeysInTextWithoutLabels", "Press F1 for help, F5 to refresh.\n", {}},
        CheckCase{"KeysInTextWithLabels",
                  "~#1\nF1 here, F2 there, F12 and xF3 are no keys\n",
                  {{{2}, {"F2 is named"}}}},
        // Every F key without its label in one warning, with all their lines.
        CheckCase{
            "KeysGrouped",
            "~#2\nUse F1-F10 to move.\n~/F{F3 back}\nF9 and F4\n",
            {{{2, 3, 4},
              {"F1 and F3-F10 are named", "their labels (~#1, ~#3-~#0)", "they do nothing"}}}},
        CheckCase{"NumbersReadAsColours",
                  "about ~10ms, ~20% or ~100\n~1Eyellow ~4E box ~10 blue ~10black~1F ~17light\n",
                  {{{1}, {"'~10ms,' looks like a number", "~10 as a colour"}},
                   {{1}, {"'~20%'"}},
                   {{1}, {"'~100'"}}}},
        CheckCase{"Guide",
                  "~/F{F1-F2 sections  F10 menu}\n~#0 menu\n~1EF1~1F one  ~1EF2~1F two\n~#1\n~#2\n",
                  {}}),
    CaseName());

struct AdviceCase {
  const char* name;
  std::string text;
  std::vector<int> lines;  // none: no advice
  // The number together with its verb, so that "1 tilde looks" and "2 tildes look" are told apart.
  // Not looked at when no advice is expected.
  std::string count;
};

class LiteralAdviceTest : public ::testing::TestWithParam<AdviceCase> {};

// Tildes that read as text where the viewer sees escapes: pack and check
// suggest --literal, naming their lines.
TEST_P(LiteralAdviceTest, SuggestsLiteralForTildesOfProse) {
  const AdviceCase& c = GetParam();
  // The image is a temporary that ends with this statement, so the advice may be used below only
  // because it holds its own lines and message.
  const std::optional<Finding> advice = LiteralAdvice(*Image(c.text));
  ASSERT_EQ(advice.has_value(), !c.lines.empty());
  // Reached without advice when the case expects none; the optional must not be read then.
  if (advice) {
    EXPECT_EQ(advice->severity, Severity::kNote);
    EXPECT_EQ(advice->lines, c.lines);
    EXPECT_NE(advice->message.find(c.count), std::string::npos) << advice->message;
    EXPECT_NE(advice->message.find("--literal shows every tilde as written"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    LiteralAdviceTest,
    ::testing::Values(
        AdviceCase{"Escapes", "~1F~/H{Title}~#1\n~/X{make}\n~1Eyellow~1F\n", {}, ""},
        AdviceCase{"ShownTildes", "~user and ~ alone, ~~\n", {}, ""},
        AdviceCase{"Paths", "cd ~/Documents\nthen ~/.bashrc\n", {1, 2}, "2 tildes look"},
        AdviceCase{"InQuotes",
                   "The run escape (`~/X`) and '~/Q'.\n\n`~/X{cmd}`\n",
                   {1, 3},
                   "3 tildes look"},
        AdviceCase{"Numbers", "x\nabout ~5 files, ~10ms\n", {2}, "2 tildes look"},
        AdviceCase{"AtLineEnd", "a ~/\n", {1}, "1 tilde looks"}),
    CaseName());

TEST(SizeNote, TellsTheShareOfTheSegment) {
  const std::unique_ptr<DocumentImage> small = Image("ab\n");
  const Finding note = SizeNote(*small);
  EXPECT_EQ(note.severity, Severity::kNote);
  // The text has 3 bytes but takes 4 in the image, and its one line needs two table entries, 4
  // bytes more: 8 in all.
  EXPECT_NE(note.message.find("take 8 of the 59544 bytes"), std::string::npos) << note.message;
  EXPECT_FALSE(NearlyFull(*small));
  // One line of 55001 bytes takes 55006 with the same additions, about 92 percent of 59544. The
  // two sizes lie far apart, so the test does not pin the exact limit of NearlyFull.
  const std::unique_ptr<DocumentImage> large = Image(std::string(55000, 'x') + "\n");
  EXPECT_TRUE(NearlyFull(*large));
}

}  // namespace
}  // namespace foliant::document
