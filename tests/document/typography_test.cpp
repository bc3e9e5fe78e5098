// Today's typography in code page 437: the stand-ins and what a conversion
// tells of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cp437/cp437.h"
#include "document/typography.h"
#include "support/case_names.h"

namespace foliant::document {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

std::string Shown(std::string_view utf8, Tildes tildes = Tildes::kEscapes) {
  ConversionTally tally;
  const std::vector<uint8_t> bytes = Utf8ToCp437(utf8, tildes, tally);
  return {bytes.begin(), bytes.end()};
}

// Every character of the Latin-1 Supplement, Latin Extended-A, General
// Punctuation and Box Drawing blocks has its code page 437 form or a
// stand-in, never both, and the tables mark the ones code page 437 has.
TEST(StandIns, CoverTheirBlocksWhole) {
  EXPECT_TRUE(StandInsAreComplete());
  int stand_ins = 0;
  for (char32_t code_point = 0xA0; code_point <= 0x17F; ++code_point) {
    stand_ins += StandIn(code_point).has_value() ? 1 : 0;
  }
  EXPECT_EQ(stand_ins, 41 + 128);  // Latin-1's characters that code page 437 lacks, then all
}

// A stand-in is code page 437 text: never a tab or a line end (which the
// text's readers take as such), never a NUL, and a letter's stand-in is
// letters.
TEST(StandIns, AreTextTheViewerShows) {
  for (char32_t code_point = 0xA0; code_point < 0x10000; ++code_point) {
    const std::optional<std::string_view> stand_in = StandIn(code_point);
    if (!stand_in) {
      continue;
    }
    for (const char byte : *stand_in) {
      EXPECT_NE(byte, '\t') << std::hex << static_cast<uint32_t>(code_point);
      EXPECT_NE(byte, '\n') << std::hex << static_cast<uint32_t>(code_point);
      EXPECT_NE(byte, '\r') << std::hex << static_cast<uint32_t>(code_point);
      EXPECT_NE(byte, '\0') << std::hex << static_cast<uint32_t>(code_point);
    }
    if ((code_point >= 0xC0 && code_point <= 0x17F && code_point != 0xD7 && code_point != 0xF7)) {
      EXPECT_FALSE(stand_in->empty()) << std::hex << static_cast<uint32_t>(code_point);
      for (const char byte : *stand_in) {
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(byte)) || byte == '\'')
            << std::hex << static_cast<uint32_t>(code_point);
      }
    }
  }
}

struct StandInCase {
  const char* name;
  std::string utf8;
  std::string shown;  // as stored, escapes kept
};

class StandInTest : public ::testing::TestWithParam<StandInCase> {};

TEST_P(StandInTest, ShowsTheNearestForm) {
  EXPECT_EQ(Shown(GetParam().utf8), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Characters,
    StandInTest,
    ::testing::Values(
        StandInCase{"Quotes", "\u2018\u2019\u201A\u201B\u201C\u201D\u201E\u2039\u203A\u00AB",
                    "''''\"\"\"<>\xAE"},
        StandInCase{"Dashes", "\u2010\u2011\u2012\u2013\u2014\u2015\u2212", "---------"},
        StandInCase{"Ellipsis", "wait\u2026", "wait..."},
        StandInCase{"Spaces", "a\u2002b\u2003c\u2009d\u202Fe\u00A0f\u3000g",
                    "a b c d\xFF"
                    "e\xFF"
                    "f  g"},
        StandInCase{"Invisible", "a\u200Bb\u200Dc\u00ADd\u2060e\u202Ef\uFEFFg\uFE0F", "abcdefg"},
        StandInCase{"Bullets", "\u2022\u2023\u25E6\u25CF\u25AA\u2043", "\x07\x10o\x07\xFE-"},
        StandInCase{"Arrows", "\u2190\u2192\u21D2\u21D0\u27F6\u2794", "\x1B\x1A=><=-->\x1A"},
        StandInCase{"Symbols", "\u00A9\u00AE\u2122\u20AC\u2030\u00D7\u2260\u2713\u2605",
                    "(c)(R)TMEUR%ox!=\xFB*"},
        StandInCase{"Latin1Letters", "\u00C3\u00D5\u00D8\u00DD\u00DE\u00F0\u00FE", "AOOYThdth"},
        StandInCase{"LatinExtendedA", "\u0105\u010D\u0119\u0142\u0144\u015B\u017C\u0133\u0153",
                    "acelnszijoe"},
        StandInCase{"KeptForms", "\u00E9\u00FC\u00DF\u00BD\u2248\u2591\u2554",
                    "\x82\x81\xE1\xAB\xF7\xB0\xC9"},
        StandInCase{"Fullwidth", "\uFF21\uFF42\uFF11\uFF01", "Ab1!"},
        StandInCase{"NoStandIn", "\U0001F600\u6F22\u0416", "???"}),
    CaseName());

// A tilde of a stand-in is always shown; the text's own tildes as asked.
TEST(StandIns, TildesAsTheTextReadsThem) {
  EXPECT_EQ(Shown("~/Q \u02DC \u223C", Tildes::kEscapes), "~/Q ~~ ~~");
  EXPECT_EQ(Shown("~/Q \u02DC", Tildes::kShown), "~~/Q ~~");
  EXPECT_EQ(Shown("~/Q \u02DC \uFF5E", Tildes::kRaw), "~/Q ~ ~");
}

TEST(ConversionTally, SaysWhatWasSubstituted) {
  ConversionTally tally;
  (void)Utf8ToCp437("\u2019\u2019\u2019\u2014\u2014\u2026\u00E9\u2009\U0001F600", Tildes::kRaw,
                    tally);
  EXPECT_EQ(tally.beyond_ascii, 9);
  EXPECT_EQ(tally.stand_ins, 7);
  EXPECT_EQ(tally.unknown, 1);
  EXPECT_EQ(tally.Summary(),
            "9 characters beyond ASCII; 7 shown by the nearest stand-in, such as ' for \u2019, "
            "-- for \u2014 and ... for \u2026");
  ConversionTally plain;
  (void)Utf8ToCp437("\u00E9", Tildes::kRaw, plain);
  EXPECT_EQ(plain.Summary(), "1 character beyond ASCII");
  plain.Add(tally);
  EXPECT_EQ(plain.beyond_ascii, 10);
  EXPECT_EQ(plain.substituted[0x2019], 3);
}

// Bytes that are not UTF-8 are taken as code page 437, as they are.
TEST(Utf8ToCp437, KeepsBytesThatAreNotUtf8) {
  EXPECT_EQ(Shown("caf\xE9 \xC3\xA9"), "caf\xE9 \x82");
}

}  // namespace
}  // namespace foliant::document
