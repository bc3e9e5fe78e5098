// Texts from today's editors into the bytes the viewer shows, and back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/packer.h"
#include "document/text_conversion.h"
#include "support/case_names.h"

namespace foliant::document {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

// The span is a view into the string, not a copy, so the string has to outlive it. A literal
// passed here becomes a temporary that lives until the end of the full expression: long enough for
// the call that reads the span, but not for a span kept in a variable.
std::span<const uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string String(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

// A finding as a test names it: its severity, its lines and a part of its message.
struct Expected {
  Severity severity;
  // Compared as a whole list, in order. Empty means that the finding must name no line, not that
  // the lines are left unchecked.
  std::vector<int> lines;
  std::string part;
};

struct ConversionCase {
  const char* name;
  std::string source;
  ConversionOptions options;
  std::string stored;
  // In the order ConvertText reports them, and complete: an empty list demands that there is no
  // finding at all.
  std::vector<Expected> findings;
};

constexpr ConversionOptions kCp437{SourceEncoding::kCp437, 0};
// Tab stops lie every four columns: in TabsExpanded the tab after ab, at column 2, becomes two
// spaces, and the one after abcd, at column 4, becomes four.
constexpr ConversionOptions kTabs4{SourceEncoding::kDetect, 4};

class ConversionTest : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(ConversionTest, StoresWhatTheViewerShows) {
  const ConversionCase& c = GetParam();
  const ConvertedText converted = ConvertText(Bytes(c.source), c.options);
  EXPECT_EQ(String(converted.bytes), c.stored);
  // This has to be an ASSERT: the loop below indexes the converted findings by the case's count,
  // and would read past their end if there were fewer.
  ASSERT_EQ(converted.findings.size(), c.findings.size());
  for (std::size_t i = 0; i < c.findings.size(); ++i) {
    const Finding& found = converted.findings[i];
    EXPECT_EQ(found.severity, c.findings[i].severity) << found.message;
    EXPECT_EQ(found.lines, c.findings[i].lines) << found.message;
    EXPECT_NE(found.message.find(c.findings[i].part), std::string::npos) << found.message;
  }
}

const Expected kConverted{Severity::kNote, {}, "converted from UTF-8 to code page 437"};

INSTANTIATE_TEST_SUITE_P(
    Texts,
    ConversionTest,
    ::testing::Values(
        ConversionCase{"PlainAscii", "Hello\nWorld\r\n", {}, "Hello\nWorld\r\n", {}},
        ConversionCase{"BoxDrawing",
                       "\u2554\u2550\u2557\n\u255A\u2550\u255D\n",
                       {},
                       "\xC9\xCD\xBB\n\xC8\xCD\xBC\n",
                       {kConverted}},
        ConversionCase{"Accents",
                       "\u00E9t\u00E9 \u00C4\u00DF\u00F1\n",
                       {},
                       "\x82t\x82 \x8E\xE1\xA4\n",
                       {kConverted}},
        ConversionCase{"PcSymbols",
                       "\u2022 \u2192 \u263A \u2302 \u00A0\n",
                       {},
                       "\x07 \x1A \x01 \x7F \xFF\n",
                       {kConverted}},
        // The glyphs of the tab and the line ends would read as such: stand-ins show them.
        ConversionCase{"NeverTabOrLineEnds",
                       "\u25CB\u25D9\u266A\n",
                       {},
                       "o\x08\x0E\n",
                       {{Severity::kNote, {}, "3 shown by the nearest stand-in"}}},
        ConversionCase{
            "NoFormOnTheirLines",
            "ok \u00E9\nemoji \U0001F600\nok\n\u6F22 \u20AC\n",
            {},
            "ok \x82\nemoji ?\nok\n? EUR\n",
            {kConverted, {Severity::kWarning, {2, 4}, "2 characters have no code page"}}},
        ConversionCase{"Typography",
                       "\u2018a\u2019 \u201Cb\u201D \u2013 \u2014 \u2026 x\u00A0y\u2009z\u200B!\n",
                       {},
                       "'a' \"b\" - -- ... x\xFFy z!\n",
                       {{Severity::kNote,
                         {},
                         "(10 characters beyond ASCII; 9 shown by the nearest stand-in, such as "
                         "- for \u2013, -- for \u2014 and ' for \u2018)"}}},
        ConversionCase{"AccentsCp437Lacks",
                       "\u00C0 \u0141\u00F3d\u017A \u0152uvre \u0130\n",
                       {},
                       "A L\xA2"
                       "dz OEuvre I\n",
                       {{Severity::kNote, {}, "5 shown by the nearest stand-in"}}},
        ConversionCase{"HeavyAndRoundedBoxes",
                       "\u250F\u2501\u2513\u256D\u256E\n\u2517\u2501\u251B\u2570\u256F\n",
                       {},
                       "\xDA\xC4\xBF\xDA\xBF\n\xC0\xC4\xD9\xC0\xD9\n",
                       {kConverted}},
        // A stand-in's tilde is shown, whatever the text's own tildes are.
        ConversionCase{"StandInTildeShown", "~/N\u02DC\n", {}, "~/N~~\n", {kConverted}},
        ConversionCase{"LiteralTildes",
                       "~/X{rm} ~1F ~~ x~\n",
                       {SourceEncoding::kDetect, 0, true},
                       "~~/X{rm} ~~1F ~~~~ x~~\n",
                       {}},
        ConversionCase{"LiteralUtf8",
                       "~\u00E9 \u02DC\n",
                       {SourceEncoding::kDetect, 0, true},
                       "~~\x82 ~~\n",
                       {kConverted}},
        ConversionCase{"LiteralCp437",
                       "~/Q\xE9\n",
                       {SourceEncoding::kCp437, 0, true},
                       "~~/Q\xE9\n",
                       {}},
        // Tabs count the columns of what is stored: a stand-in's, a literal tilde's.
        ConversionCase{"TabsAfterStandIns",
                       "\u2026\tb\n~\tc\n",
                       {SourceEncoding::kDetect, 4, true},
                       "... b\n~~   c\n",
                       {kConverted}},
        ConversionCase{"ByteOrderMark",
                       "\uFEFFcaf\u00E9\n",
                       {},
                       "caf\x82\n",
                       {{Severity::kNote, {}, "byte order mark dropped"}}},
        ConversionCase{"NotUtf8",
                       "plain\ncaf\xE9\n",
                       {},
                       "plain\ncaf\xE9\n",
                       {{Severity::kWarning, {2}, "not UTF-8"}}},
        ConversionCase{"Cp437AsItIs", "caf\xE9 \xC3\xA9\n", kCp437, "caf\xE9 \xC3\xA9\n", {}},
        ConversionCase{"ControlBytes",
                       "a\x1B[2J\nb\n\x7F\n",
                       {},
                       "a\x1B[2J\nb\n\x7F\n",
                       {{Severity::kWarning, {1, 3}, "control bytes"}}},
        ConversionCase{"ControlBytesInCp437", "a\x01\n", kCp437, "a\x01\n", {}},
        ConversionCase{"LoneCarriageReturn",
                       "one\rtwo\r\nthree\r",
                       kCp437,
                       "one\rtwo\r\nthree\r",
                       {{Severity::kWarning, {1, 2}, "a CR that no LF follows"}}},
        ConversionCase{"TabsLeft",
                       "a\tb\nc\n\td\n",
                       {},
                       "a\tb\nc\n\td\n",
                       {{Severity::kWarning, {1, 3}, "--tabs N"}}},
        ConversionCase{"TabsExpanded",
                       "\ta\nab\tc\nabcd\te\n",
                       kTabs4,
                       "    a\nab  c\nabcd    e\n",
                       {}},
        // Escapes take no column; a tilde shown takes one.
        ConversionCase{"TabsAfterEscapes",
                       "~1Fa\tb\n~#1~~\tc\n",
                       kTabs4,
                       "~1Fa   b\n~#1~~   c\n",
                       {}},
        ConversionCase{"TabsAfterUtf8", "\u00E9\tb\n", kTabs4, "\x82   b\n", {kConverted}},
        // A tab in braced text is not shown there, so it stays, with a warning.
        ConversionCase{"TabInBracedText",
                       "~/H{a\tb}x\ty\n",
                       kTabs4,
                       "~/H{a\tb}x   y\n",
                       {{Severity::kWarning, {1}, "tabs"}}},
        ConversionCase{"TabsOnEveryLine",
                       "\t\n\t\n",
                       {SourceEncoding::kDetect, 8},
                       std::string(8, ' ') + "\n" + std::string(8, ' ') + "\n",
                       {}}),
    CaseName());

// Every byte a stored text can hold comes back from UTF-8 as it was, so that
// unpack --utf8 and pack again give the same image.
TEST(StoredTextAsUtf8, ComesBackAsStored) {
  for (int code = 0; code < 256; ++code) {
    if (code == 0x0A) {
      continue;  // a lone LF is no line end pack can store
    }
    // The byte stands between x and y so that 0x0D is tested as a CR inside a line and not as part
    // of a line end.
    const std::string stored = std::string("x") + static_cast<char>(code) + "y\r\nend\r\n";
    const std::string utf8 = StoredTextAsUtf8(Bytes(stored));
    // The UTF-8 form ends its lines with LF alone, so a CR is found there only when it is the byte
    // under test; for 0x0D both sides are false.
    EXPECT_EQ(utf8.find('\r') == std::string::npos, code != 0x0D) << code;
    // The default options matter here: a tab width would turn the byte 0x09 into spaces and it
    // would not come back.
    const ConvertedText back = ConvertText(Bytes(utf8), {});
    EXPECT_EQ(String(NormaliseLineEnds(back.bytes)), stored) << code;
  }
  // Fixes the UTF-8 form itself, which the round trip alone would not: the byte 0x01 comes out as
  // the visible character U+263A and not as the control character.
  EXPECT_EQ(StoredTextAsUtf8(Bytes("\xC9\xCD\xBB\r\n\x01\r\n")), "\u2554\u2550\u2557\n\u263A\n");
}

// A CR at the end of a line's own text (a text whose line ends were
// converted twice) stays through unpack --utf8 and pack.
TEST(StoredTextAsUtf8, KeepsACarriageReturnBeforeTheLineEnd) {
  for (const std::string stored : {"one\r\r\n", "\r\r\n\r\r\n", "a\r\r\nb\r\n\r\r\r\n"}) {
    const std::string utf8 = StoredTextAsUtf8(Bytes(stored));
    EXPECT_EQ(String(NormaliseLineEnds(ConvertText(Bytes(utf8), {}).bytes)), stored) << utf8;
  }
  // The first line keeps its whole CR LF while the second is cut to LF. With LF for both, the
  // first would end in CR LF like an ordinary line, and its own CR would be lost on the way back.
  EXPECT_EQ(StoredTextAsUtf8(Bytes("one\r\r\ntwo\r\n")), "one\r\r\ntwo\n");
}

TEST(LargestSourceText, AllowsForWhatConversionShrinks) {
  EXPECT_EQ(LargestSourceText({SourceEncoding::kCp437, 0}), 59544u);
  // A character of four UTF-8 bytes can become a single stored byte, as the emoji does that
  // becomes ? above, and a byte order mark of three bytes is dropped: 4 * 59544 + 3 = 238179. A
  // code page 437 source has one byte for a character, so its limit is not scaled.
  EXPECT_EQ(LargestSourceText({}), 4u * 59544u + 3u);
}

TEST(LineList, ShortensRunsAndLongLists) {
  EXPECT_EQ(LineList({3}), "3");
  EXPECT_EQ(LineList({3, 5, 6, 7, 9}), "3, 5-7, 9");
  std::vector<int> many;
  // Steps by two so that no two lines are neighbours and no run forms. That gives the 20 odd
  // numbers from 1 to 39, of which eight are listed and 12 counted.
  for (int line = 1; line < 40; line += 2) {
    many.push_back(line);
  }
  EXPECT_EQ(LineList(many), "1, 3, 5, 7, 9, 11, 13, 15 and 12 more");
}

}  // namespace
}  // namespace foliant::document
