// Long paragraphs reflowed to the window's width, and what stays as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/text_wrap.h"
#include "support/case_names.h"

namespace foliant::document {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

struct WrapCase {
  const char* name;
  std::string text;  // lines ended by LF
  // In columns, and a row may fill it: in JoinedAndRefilled, the row from nine to fourteen takes
  // exactly 40.
  int width;
  std::string wrapped;            // lines ended by LF here, CR LF as wrapped
  std::vector<int> source_lines;  // for each wrapped line
};

// Puts a CR before each LF without looking at what precedes it, so a CR of the line's own stays
// beside the new one: CrLfAndLoneCr expects x\ry\r\n, which becomes x\ry\r\r\n here. An expected
// row written with CR LF would get a second CR.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += '\r';
    }
    out += c;
  }
  return out;
}

class WrapTest : public ::testing::TestWithParam<WrapCase> {};

TEST_P(WrapTest, ReflowsLongParagraphsOnly) {
  const WrapCase& c = GetParam();
  const WrappedText wrapped =
      WrapText(std::span(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()), c.width);
  EXPECT_EQ(std::string(wrapped.bytes.begin(), wrapped.bytes.end()), WithCrLf(c.wrapped));
  // The comparison covers the length too, so a row without a number, or a number without a row,
  // fails the case.
  EXPECT_EQ(wrapped.source_lines, c.source_lines);
}

// 80 columns in 14 words. At width 30 it breaks after six, since its 27 columns with a space and
// seven would make 33, and after eleven, where twelve would make 34; the rows are 27, 27 and 24
// columns wide.
const std::string kLong =
    "one two three four five six seven eight nine ten eleven twelve thirteen fourteen";

// 15 bytes, as each doubled tilde shows as one. Two of these and a space make 21 columns, the
// width of LiteralTildesTakeOneColumn, so they share a row; counted in bytes they would make 31
// and break apart.
const std::string kTildes = "~~a~~a~~a~~a~~a";  // ten columns shown

// In ListItemsHang the later rows start under the item's text, and the marker counts towards the
// width: 12. and its space take four columns, so the first row ends after five at 27, as six would
// make 31. A word wider than the room goes uncut on a row of its own, so a wrapped row can exceed
// the width. Text laid out by hand comes back line for line, each with its own number.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    WrapTest,
    ::testing::Values(
        WrapCase{"ShortLinesStay",
                 "a short\nparagraph\n\nnext\n",
                 30,
                 "a short\nparagraph\n\nnext\n",
                 {1, 2, 3, 4}},
        WrapCase{"OneLongLine",
                 kLong + "\n",
                 30,
                 "one two three four five six\nseven eight nine ten eleven\ntwelve thirteen "
                 "fourteen\n",
                 {1, 1, 1}},
        // The lines of a paragraph join before they are filled again.
        WrapCase{"JoinedAndRefilled",
                 "one two three four five six seven eight nine ten\neleven twelve thirteen "
                 "fourteen\nfifteen\n",
                 40,
                 "one two three four five six seven eight\nnine ten eleven twelve thirteen "
                 "fourteen\nfifteen\n",
                 {1, 1, 3}},
        WrapCase{"IndentKept",
                 "  " + kLong + "\n",
                 30,
                 "  one two three four five six\n  seven eight nine ten eleven\n  twelve "
                 "thirteen fourteen\n",
                 {1, 1, 1}},
        WrapCase{"ListItemsHang",
                 "- " + kLong + "\n12. " + kLong + "\n",
                 30,
                 "- one two three four five six\n  seven eight nine ten eleven\n  twelve "
                 "thirteen fourteen\n12. one two three four five\n    six seven eight nine "
                 "ten\n    eleven twelve thirteen\n    fourteen\n",
                 {1, 1, 1, 2, 2, 2, 2}},
        WrapCase{"ItemContinues",
                 "  * one two three four five six seven eight nine ten\n    eleven twelve\n",
                 40,
                 "  * one two three four five six seven\n    eight nine ten eleven twelve\n",
                 {1, 1}},
        // A short line is a heading or a paragraph's end.
        WrapCase{"ShortLineEndsAParagraph",
                 "Heading\n" + kLong + "\n",
                 30,
                 "Heading\none two three four five six\nseven eight nine ten eleven\ntwelve "
                 "thirteen fourteen\n",
                 {1, 2, 2, 2}},
        WrapCase{"WordWiderThanTheRoom",
                 "see https://example.com/a/very/long/address/that/goes/on and more\n",
                 30,
                 "see\nhttps://example.com/a/very/long/address/that/goes/on\nand more\n",
                 {1, 1, 1}},
        // Escapes take no column and stay whole, braced text with its spaces.
        WrapCase{"EscapesStayWhole",
                 "~1Fone two ~1Ethree~1F four ~/X{make install} five six seven eight\n",
                 30,
                 "~1Fone two ~1Ethree~1F four ~/X{make install}five six\nseven eight\n",
                 {1, 1}},
        WrapCase{"LiteralTildesTakeOneColumn",
                 kTildes + " " + kTildes + " " + kTildes + "\n",
                 21,
                 kTildes + " " + kTildes + "\n" + kTildes + "\n",
                 {1, 1}},
        // What is laid out by hand stays, however long.
        WrapCase{"IndentedCode",
                 "    " + kLong + "\n\n\t" + kLong + "\n",
                 30,
                 "    " + kLong + "\n\n\t" + kLong + "\n",
                 {1, 2, 3}},
        WrapCase{"BoxDrawing",
                 "\xDA\xC4\xC4\xBF " + kLong + "\n",
                 30,
                 "\xDA\xC4\xC4\xBF " + kLong + "\n",
                 {1}},
        WrapCase{"Tables",
                 "| a | b | " + kLong + "\nname    value " + kLong + "\n",
                 30,
                 "| a | b | " + kLong + "\nname    value " + kLong + "\n",
                 {1, 2}},
        WrapCase{"Rules",
                 std::string(40, '-') + "\n" + std::string(40, '=') + "\n",
                 30,
                 std::string(40, '-') + "\n" + std::string(40, '=') + "\n",
                 {1, 2}},
        WrapCase{"Labels", "~#1" + kLong + "\n", 30, "~#1" + kLong + "\n", {1}},
        WrapCase{"CrLfAndLoneCr",
                 kLong + "\r\nx\ry\r\r\n",
                 30,
                 "one two three four five six\nseven eight nine ten eleven\ntwelve thirteen "
                 "fourteen\nx\ry\r\n",
                 {1, 1, 1, 2}},
        WrapCase{"Empty", "", 30, "", {}}),
    CaseName());

}  // namespace
}  // namespace foliant::document
