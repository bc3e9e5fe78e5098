// The packer as an author meets it: what pack tells before it writes, check,
// the conversion of today's texts, and unpack for editing and packing again.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/case_names.h"
#include "support/cli_fixture.h"

namespace foliant::testing {
namespace {

using foliant::testing::PrintTo;

namespace fs = std::filesystem;

// Runs the pack, check and unpack commands through CliTest's helpers and compares exit statuses,
// output and files with exact expectations. Four suites are tables: a case struct, a suite that
// takes it as its parameter, one test body and a list of rows, so a new input is usually just one
// more row. Their bodies put the case's options after a fixed set of arguments, run the command
// and compare. What an image holds is checked by unpacking it again, through Stored or a direct
// unpack. The statuses mean the same throughout: 0 for done, 1 for a check that found warnings, 2
// for a refusal.
class AuthoringTest : public CliTest {
 protected:
  // The stored text of an image file, through unpack.
  std::string Stored(const std::string& image) {
    // The lone dash after -o sends the text to standard output, so no file is left behind.
    const Outcome outcome = Run({"unpack", image, "-o", "-"});
    // EXPECT, because ASSERT returns without a value and would not compile in a function that
    // returns a string. After a failure the caller still gets whatever came out.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
  }
};

struct PackCase {
  const char* name;
  std::string text;
  std::vector<std::string> options;
  int status;
  std::string err;  // standard error, exactly
  // Whether out.img exists afterwards. Warnings alone leave this true; the Strict row is the one
  // that expects false.
  bool written;
};

class PackReportTest : public AuthoringTest, public ::testing::WithParamInterface<PackCase> {};

// pack says what the document will do on standard error, before it writes;
// --quiet hides it and --strict refuses to write.
TEST_P(PackReportTest, TellsBeforeItWrites) {
  const PackCase& c = GetParam();
  Write("doc.txt", c.text);
  // The Strict row's expected message names out.img, so a new output name here has to be changed
  // there too.
  std::vector<std::string> arguments{"pack", "doc.txt", "--image", "-o", "out.img"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(StrayControls(outcome.err), "");
  EXPECT_EQ(fs::exists(Path("out.img")), c.written);
}

const std::string kRunsMake = "doc.txt:2: warning: runs the command 'make' (~/X)\n";
const std::string kScrolls =
    "doc.txt:1: warning: '~/Desktop' looks like a path, but the viewer reads ~/D, which scrolls "
    "down one line; write ~~/ for a tilde and a slash\n";

INSTANTIATE_TEST_SUITE_P(
    Texts,
    PackReportTest,
    ::testing::Values(
        PackCase{"Clean", "Plain text ~~ here\n", {}, 0, "", true},
        PackCase{"RunEscape", "menu\n~/X{make}\n", {}, 0, kRunsMake, true},
        PackCase{"Quiet", "menu\n~/X{make}\n", {"--quiet"}, 0, "", true},
        PackCase{"Strict",
                 "menu\n~/X{make}\n",
                 {"--strict"},
                 2,
                 "doc.txt:2: error: runs the command 'make' (~/X)\n"
                 "foliant: pack: 1 warning, which --strict makes errors; out.img is not written\n",
                 false},
        PackCase{"StrictAndClean", "Plain\n", {"--strict"}, 0, "", true},
        PackCase{"Path", "~/Desktop\n", {}, 0, kScrolls, true},
        PackCase{"InLineOrder",
                 "~/Desktop\n~/X{make}\n~/7\n",
                 {},
                 0,
                 kScrolls + kRunsMake +
                     "doc.txt:3: warning: ~/7 jumps to label 7, which no line defines (~#7)\n",
                 true},
        PackCase{"Utf8",
                 "caf\u00E9\n\u263A \U0001F600\n",
                 {},
                 0,
                 "doc.txt: note: converted from UTF-8 to code page 437 (3 characters beyond "
                 "ASCII)\n"
                 "doc.txt:2: warning: 1 character has no code page 437 form and became '?'\n",
                 true},
        PackCase{"TabsGrouped",
                 "a\tb\nc\td\ne\n\tf\n",
                 {},
                 0,
                 "doc.txt:1: warning: tabs show as \u25CB, not as spaces (--tabs N expands them to "
                 "stops every N columns) (lines 1-2, 4)\n",
                 true},
        PackCase{"TabsExpanded", "a\tb\n", {"--tabs", "4"}, 0, "", true},
        PackCase{"NearlyFull",
                 std::string(55000, 'x') + "\n",
                 {},
                 0,
                 "doc.txt: note: the text and its line table take 55006 of the 59544 bytes a "
                 "document can hold (92%)\n",
                 true}),
    CaseName());

struct CheckCase {
  const char* name;
  std::string text;
  std::vector<std::string> options;
  int status;
  // Compared as a prefix, so it may stop within a line or, as in Clean, run over two.
  std::string out_start;  // the report's first line
};

class CheckCommandTest : public AuthoringTest, public ::testing::WithParamInterface<CheckCase> {};

// check gives pack's report on standard output, with the size and a count,
// and writes nothing: exit 0 with nothing to warn about, 1 with warnings.
TEST_P(CheckCommandTest, ReportsAndWritesNothing) {
  const CheckCase& c = GetParam();
  Write("doc.txt", c.text);
  // Taken after doc.txt is written, so the comparison at the end fails on any file that check
  // adds, including the one named by -o.
  const std::vector<std::string> files = Files();
  std::vector<std::string> arguments{"check", "doc.txt"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  // rfind from position 0 can match only at the very start. An empty out_start matches any output,
  // which leaves the Quiet row resting on its status.
  EXPECT_EQ(outcome.out.rfind(c.out_start, 0), 0u) << outcome.out;
  EXPECT_EQ(Files(), files);
}

// Clean counts 8 bytes: "ab" with CR LF is 4, and the line table takes 4 more. PackOptions expects
// 0 because --tabs expands the tab that would otherwise draw a warning. Quiet still expects 1,
// since hiding the warnings does not change the status.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    CheckCommandTest,
    ::testing::Values(
        CheckCase{"Clean",
                  "ab\n",
                  {},
                  0,
                  "doc.txt: note: the text and its line table take 8 of the 59544 bytes a document "
                  "can hold (0%)\ndoc.txt: nothing to warn about\n"},
        CheckCase{"Warnings", "menu\n~/X{make}\n", {}, 1, kRunsMake},
        CheckCase{"PackOptions",
                  "a\tb\n",
                  {"--tabs", "8", "--title", "T", "-o", "x", "--image"},
                  0,
                  "doc.txt: note:"},
        CheckCase{"Strict", "~/X{make}\n", {"--strict"}, 2, "doc.txt:1: error: runs"},
        CheckCase{"Quiet", "~/X{make}\n", {"--quiet"}, 1, ""}),
    CaseName());

TEST_F(AuthoringTest, CheckCountsTheWarnings) {
  Write("doc.txt", "~/X{a}\n~/X{b}\n");
  const Outcome outcome = Run({"check", "doc.txt"});
  EXPECT_EQ(outcome.status, 1);
  // The leading line feed makes the count a line of its own, after the warnings.
  EXPECT_NE(outcome.out.find("\ndoc.txt: 2 warnings\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

// check gives the faults pack would: one line, exit 2.
TEST_F(AuthoringTest, CheckFailsAsPackWould) {
  Write("doc.txt", "ab\n");
  Write("big.txt", std::string(70000, 'x'));
  // In turn: no such file, 70000 bytes where a document can hold 59544, an output that is the
  // input itself, and a tab width of zero.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "missing.txt"},
        std::vector<std::string>{"check", "big.txt"},
        std::vector<std::string>{"check", "doc.txt", "-o", "doc.txt"},
        std::vector<std::string>{"check", "doc.txt", "--tabs", "0"}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments[1];
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

struct StoredCase {
  const char* name;
  std::string text;
  std::vector<std::string> options;
  std::string stored;  // the text as the image stores it
};

class StoredTextTest : public AuthoringTest, public ::testing::WithParamInterface<StoredCase> {};

// The stored text is what the viewer shows: UTF-8 becomes code page 437,
// --cp437 keeps the bytes, --tabs expands; the line ends become CR LF.
TEST_P(StoredTextTest, IsWhatTheViewerShows) {
  const StoredCase& c = GetParam();
  Write("doc.txt", c.text);
  // --quiet only keeps the report away; the stored bytes come from the text and the case's
  // options.
  std::vector<std::string> arguments{"pack", "doc.txt", "--image", "--quiet", "-o", "doc.img"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  ASSERT_EQ(Run(arguments).status, 0);
  EXPECT_EQ(Stored("doc.img"), c.stored);
}

// With stops every 4 columns, the tab after "a" stands at column 1 and becomes 3 spaces, while the
// one at the start of a line becomes 4. Ascii mixes both line ends and leaves the last line open:
// the CR LF is not doubled, and "c" gains one. Utf8KeptByCp437 stores the two UTF-8 bytes of the
// accented e as two separate characters.
INSTANTIATE_TEST_SUITE_P(
    Texts,
    StoredTextTest,
    ::testing::Values(
        StoredCase{"Ascii", "a\nb\r\nc", {}, "a\r\nb\r\nc\r\n"},
        StoredCase{"Utf8", "\u2554\u2550\u2557 caf\u00E9\n", {}, "\xC9\xCD\xBB caf\x82\r\n"},
        StoredCase{"Cp437", "\xC9\xCD\xBB caf\x82\n", {"--cp437"}, "\xC9\xCD\xBB caf\x82\r\n"},
        StoredCase{"Utf8KeptByCp437", "caf\u00E9\n", {"--cp437"}, "caf\xC3\xA9\r\n"},
        StoredCase{"Tabs", "a\tb\n\tc\n", {"--tabs", "4"}, "a   b\r\n    c\r\n"},
        StoredCase{"TabsLeft", "a\tb\n", {}, "a\tb\r\n"}),
    CaseName());

struct RoundTrip {
  const char* name;
  std::string text;
  std::vector<std::string> first;   // options of the first pack
  std::vector<std::string> unpack;  // options of unpack
  // Has to lead to the same image as first, given the encoding that unpack wrote.
  std::vector<std::string> second;  // options of the second pack
  bool executable;                  // unpack from a bound executable
};

class RoundTripTest : public AuthoringTest, public ::testing::WithParamInterface<RoundTrip> {};

// pack, unpack, pack gives the same image, byte for byte.
TEST_P(RoundTripTest, GivesTheSameImage) {
  const RoundTrip& c = GetParam();
  Write("doc.txt", c.text);
  // Must return nothing, because ASSERT_EQ inside it does. A failure there ends this lambda, not
  // the test body.
  const auto pack = [&](const std::string& text, const std::string& out, bool image,
                        const std::vector<std::string>& options) {
    std::vector<std::string> arguments{"pack", text, "--quiet", "-o", out};
    if (image) {
      arguments.push_back("--image");
    }
    arguments.insert(arguments.end(), options.begin(), options.end());
    const Outcome outcome = Run(arguments);
    ASSERT_EQ(outcome.status, 0) << outcome.err;
  };
  pack("doc.txt", "first.img", true, c.first);
  // Unpack reads "first" in either case: a bound executable, or a second image made with the same
  // options. The final comparison is against first.img, so both kinds are held to the same bytes.
  pack("doc.txt", "first", !c.executable, c.first);
  std::vector<std::string> unpack{"unpack", "first", "-o", "again.txt"};
  unpack.insert(unpack.end(), c.unpack.begin(), c.unpack.end());
  const Outcome unpacked = Run(unpack);
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  EXPECT_EQ(unpacked.out + unpacked.err, "");
  pack("again.txt", "second.img", true, c.second);
  EXPECT_EQ(Read("second.img"), Read("first.img"));
  // Two empty results would also be equal; the MZ signature shows that a real image was compared.
  EXPECT_EQ(Read("second.img").rfind("MZ", 0), 0u);
}

// Mixes LF with CR LF, keeps a tab and ends in an empty line. The high bytes are code page 437 and
// not valid UTF-8, so the first pack needs --cp437.
const std::string kEveryEscape =
    "~1F~/H{Title}~/F{F1 one}\n~#1 ~~ ~/X{echo} \t tab\r\n\xC9\xCD\xBB ~4E\xB0\xB1\xB2\n\n";

// The second options follow what unpack wrote: --cp437 again for raw bytes, none after --utf8.
// Title and colour are options and not part of the text, so the Ascii row gives them twice. The
// Utf8 row's smiling face and arrow are stored as control bytes 01 and 1A, and must come back as
// characters.
INSTANTIATE_TEST_SUITE_P(
    Documents,
    RoundTripTest,
    ::testing::Values(
        RoundTrip{"Ascii",
                  "one\ntwo\r\nthree",
                  {"--title", "T", "--colour", "2E"},
                  {},
                  {"--title", "T", "--colour", "2E"},
                  false},
        RoundTrip{"AsciiFromExecutable", "one\ntwo\n", {}, {}, {}, true},
        RoundTrip{"Cp437", kEveryEscape, {"--cp437"}, {}, {"--cp437"}, false},
        RoundTrip{"Cp437FromExecutable", kEveryEscape, {"--cp437"}, {}, {"--cp437"}, true},
        RoundTrip{"Utf8",
                  "\u2554\u2550\u2557 caf\u00E9 \u263A\u2192\t~~\n",
                  {},
                  {"--utf8"},
                  {},
                  false},
        RoundTrip{"Cp437ViaUtf8", kEveryEscape, {"--cp437"}, {"--utf8"}, {}, false},
        RoundTrip{"Utf8FromExecutable", "caf\u00E9\n", {}, {"--utf8"}, {}, true},
        RoundTrip{"Empty", "", {}, {}, {}, false}),
    CaseName());

TEST_F(AuthoringTest, UnpackWritesUtf8WithLineFeeds) {
  // A hex escape takes in every hex digit that follows, so the letter after \x01 must not be one
  // of a to f.
  Write("doc.txt", "\xC9\xCD\xBB\r\nx\x01y\n");
  ASSERT_EQ(Run({"pack", "doc.txt", "--cp437", "--quiet", "-o", "doc"}).status, 0);
  const Outcome outcome = Run({"unpack", "doc", "--utf8", "-o", "-"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // Byte 01 comes back as the smiling face it shows as, and both kinds of line end as a plain line
  // feed.
  EXPECT_EQ(outcome.out, "\u2554\u2550\u2557\nx\u263Ay\n");
}

TEST_F(AuthoringTest, UnpackFaultsAreOneLine) {
  PackImage("ab\n", "doc.img");
  Write("text.txt", "not an image\n");
  // Kept to prove that unpacking doc.img onto itself is refused before the image is touched.
  const std::string image = Read("doc.img");
  // The last row fails for want of -o: unpack has no default output.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"unpack", "text.txt", "-o", "out.txt"},
        std::vector<std::string>{"unpack", "missing.img", "-o", "out.txt"},
        std::vector<std::string>{"unpack", "doc.img", "-o", "doc.img"},
        std::vector<std::string>{"unpack", "doc.img"}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments[1];
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
  EXPECT_FALSE(fs::exists(Path("out.txt")));
  EXPECT_EQ(Read("doc.img"), image);
}

}  // namespace
}  // namespace foliant::testing
