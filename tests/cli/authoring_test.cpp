// The packer as an author meets it: what pack tells before it writes, check,
// the conversion of today's texts, and unpack for editing and packing again.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>

#include "support/case_names.h"
#include "support/cli_fixture.h"

namespace foliant::testing {
namespace {

using foliant::testing::PrintTo;

namespace fs = std::filesystem;

// What a run does in its child before the program starts: puts a new
// pseudo-terminal on a descriptor (0: standard input, 1: standard output).
std::function<void()> OnATerminal(int descriptor) {
  // The lambda captures only the descriptor's number. The terminal pair is made when a child calls
  // it, so one function value can serve several runs, each with a pair of its own.
  return [descriptor] {
    // O_NOCTTY keeps the pair from becoming the child's controlling terminal. The master is left
    // open on purpose: without O_CLOEXEC it outlives the exec, and a slave whose master has closed
    // would read and write as a terminal that has hung up.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
      // _exit skips the exit handlers and stdio buffers the child has inherited from the test
      // process. Status 97 is none of the 0, 1 or 2 expected here, so a failed set-up cannot pass
      // for an answer of the program.
      _exit(97);
    }
    // The slave can be opened only after grantpt and unlockpt. dup2 then replaces the one
    // descriptor asked for and leaves the others alone, which is why the terminal tests can still
    // compare standard error.
    const int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (slave < 0 || dup2(slave, descriptor) < 0) {
      _exit(97);
    }
  };
}

// The base of every suite below, so that each has the command-line helpers of CliTest and can look
// into an image by way of the program itself, not by parsing the format here.
class AuthoringTest : public CliTest {
 protected:
  // The stored text of an image file, through unpack.
  std::string Stored(const std::string& image) {
    // Without --utf8, unpack gives the bytes as stored, CR LF included; the expected strings of
    // StoredCase are written in that form.
    const Outcome outcome = Run({"unpack", image, "-o", "-"});
    // EXPECT and not ASSERT: a fatal assertion needs a function that returns void, and this one
    // returns the text. After a failure the caller still goes on to compare.
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    return outcome.out;
  }
};

// One text and its options, with what the run must leave behind: the status, the exact messages
// and whether the image exists.
struct PackCase {
  const char* name;
  std::string text;
  std::vector<std::string> options;
  int status;
  std::string err;  // standard error, exactly
  // False where a refusal must leave no out.img at all, not even a partial one.
  bool written;
};

// A fixture that already derives from a test class takes its parameter through WithParamInterface;
// TestWithParam would bring in a second ::testing::Test base.
class PackReportTest : public AuthoringTest, public ::testing::WithParamInterface<PackCase> {};

// pack says what the document will do on standard error, before it writes;
// --quiet hides it and --strict refuses to write.
TEST_P(PackReportTest, TellsBeforeItWrites) {
  const PackCase& c = GetParam();
  Write("doc.txt", c.text);
  // The case's options follow the fixed arguments, so options are also accepted after the file
  // names.
  std::vector<std::string> arguments{"pack", "doc.txt", "--image", "-o", "out.img"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, c.status);
  EXPECT_EQ(outcome.out, "");
  // The whole of standard error is compared, so an extra note or a changed order of messages fails
  // the case as surely as a missing one.
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_EQ(StrayControls(outcome.err), "");
  EXPECT_EQ(fs::exists(Path("out.img")), c.written);
}

// The line number is 2 because the texts that use this put one line before the escape. pack gives
// this message on standard error and check gives the same one on standard output, so both suites
// share it.
const std::string kRunsMake = "doc.txt:2: warning: runs the command 'make' (~/X)\n";
const std::string kScrolls =
    "doc.txt:1: warning: '~/Desktop' looks like a path, but the viewer reads ~/D, which scrolls "
    "down one line; write ~~/ for a tilde and a slash\n";

// Last, after the warnings it answers.
const std::string kLiteralAdvice =
    "doc.txt:1: note: 1 tilde looks like text, not like an escape: --literal shows every tilde as "
    "written\n";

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
        PackCase{"Path", "~/Desktop\n", {}, 0, kScrolls + kLiteralAdvice, true},
        PackCase{"InLineOrder",
                 "~/Desktop\n~/X{make}\n~/7\n",
                 {},
                 0,
                 kScrolls + kRunsMake +
                     "doc.txt:3: warning: ~/7 jumps to label 7, which no line defines (~#7)\n" +
                     kLiteralAdvice,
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

// As PackCase, but the report is matched only at its start, so a case need not spell out the size
// and the count that follow the part it is about.
struct CheckCase {
  const char* name;
  std::string text;
  std::vector<std::string> options;
  int status;
  std::string out_start;  // the report's first line
};

class CheckCommandTest : public AuthoringTest, public ::testing::WithParamInterface<CheckCase> {};

// check gives pack's report on standard output, with the size and a count,
// and writes nothing: exit 0 with nothing to warn about, 1 with warnings.
TEST_P(CheckCommandTest, ReportsAndWritesNothing) {
  const CheckCase& c = GetParam();
  Write("doc.txt", c.text);
  // Listed after doc.txt is written, so the two lists can be equal only if check adds no file,
  // even in the case that passes -o x.
  const std::vector<std::string> files = Files();
  std::vector<std::string> arguments{"check", "doc.txt"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const Outcome outcome = Run(arguments);
  EXPECT_EQ(outcome.status, c.status) << outcome.err;
  // rfind with position 0 can match only at the very start, which makes this a test for a prefix.
  EXPECT_EQ(outcome.out.rfind(c.out_start, 0), 0u) << outcome.out;
  EXPECT_EQ(Files(), files);
}

// The statuses are 0 without warnings, 1 with them and 2 under --strict; --quiet does not change
// the 1. Clean shows the smallest sum: "ab" and CR LF are 4 bytes and the line table 4 more, so 8.
// In PackOptions, --tabs 8 expands the tab, so there is no tab warning left and the status is 0.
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
  // The line feed in front of the file name makes the count a line of its own, after the warnings
  // it counts.
  EXPECT_NE(outcome.out.find("\ndoc.txt: 2 warnings\n"), std::string::npos) << outcome.out;
  EXPECT_EQ(outcome.err, "");
}

// check gives the faults pack would: one line, exit 2.
TEST_F(AuthoringTest, CheckFailsAsPackWould) {
  // A text without faults, so in the cases that name it only the options can be the cause of the
  // failure.
  Write("doc.txt", "ab\n");
  // 70000 bytes exceed the 59544 a document can hold before line ends and the line table are even
  // added.
  Write("big.txt", std::string(70000, 'x'));
  // In order: a missing file, a text too large, an output that would overwrite its input, a tab
  // width of 0, an unknown target, and two pairs of options that exclude each other. check writes
  // no document, yet it must refuse an output or a target just as pack does.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"check", "missing.txt"},
        std::vector<std::string>{"check", "big.txt"},
        std::vector<std::string>{"check", "doc.txt", "-o", "doc.txt"},
        std::vector<std::string>{"check", "doc.txt", "--tabs", "0"},
        std::vector<std::string>{"check", "doc.txt", "--target", "dos"},
        std::vector<std::string>{"check", "doc.txt", "--image", "--html"},
        std::vector<std::string>{"check", "doc.txt", "--html", "--target", "linux-x86_64"}}) {
    const Outcome outcome = Run(arguments);
    EXPECT_EQ(outcome.status, 2) << arguments[1];
    // One line feed means one line of message: neither silence nor a usage text after the fault.
    EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  }
}

// The options go to pack only; the stored bytes are read back without any conversion.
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
  std::vector<std::string> arguments{"pack", "doc.txt", "--image", "--quiet", "-o", "doc.img"};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  // Fatal, because without an image there is nothing for Stored to unpack.
  ASSERT_EQ(Run(arguments).status, 0);
  EXPECT_EQ(Stored("doc.img"), c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Texts,
    StoredTextTest,
    ::testing::Values(
        StoredCase{"Ascii", "a\nb\r\nc", {}, "a\r\nb\r\nc\r\n"},
        StoredCase{"Utf8", "\u2554\u2550\u2557 caf\u00E9\n", {}, "\xC9\xCD\xBB caf\x82\r\n"},
        StoredCase{"Cp437", "\xC9\xCD\xBB caf\x82\n", {"--cp437"}, "\xC9\xCD\xBB caf\x82\r\n"},
        StoredCase{"Utf8KeptByCp437", "caf\u00E9\n", {"--cp437"}, "caf\xC3\xA9\r\n"},
        StoredCase{"Tabs", "a\tb\n\tc\n", {"--tabs", "4"}, "a   b\r\n    c\r\n"},
        StoredCase{"TabsLeft", "a\tb\n", {}, "a\tb\r\n"},
        StoredCase{"Typography",
                   "\u201CIt\u2019s\u201D \u2014 \u2026\n",
                   {},
                   "\"It's\" -- ...\r\n"},
        StoredCase{"Literal", "~/X{rm} ~1F ~~\n", {"--literal"}, "~~/X{rm} ~~1F ~~~~\r\n"},
        StoredCase{"LiteralCp437", "~/Q\xE9\n", {"--literal", "--cp437"}, "~~/Q\xE9\r\n"},
        StoredCase{"LiteralAndTabs", "~\tx\n", {"--literal", "--tabs", "4"}, "~~   x\r\n"}),
    CaseName());

// Three sets of options, because the way back need not mirror the way there: a text packed as code
// page 437 can be unpacked as UTF-8 and packed again with no option.
struct RoundTrip {
  const char* name;
  std::string text;
  std::vector<std::string> first;   // options of the first pack
  std::vector<std::string> unpack;  // options of unpack
  std::vector<std::string> second;  // options of the second pack
  bool executable;                  // unpack from a bound executable
};

// Guards editing an unpacked text: if nothing is edited, nothing in the image may change.
class RoundTripTest : public AuthoringTest, public ::testing::WithParamInterface<RoundTrip> {};

// pack, unpack, pack gives the same image, byte for byte.
TEST_P(RoundTripTest, GivesTheSameImage) {
  const RoundTrip& c = GetParam();
  Write("doc.txt", c.text);
  // The lambda returns nothing, as ASSERT_EQ requires. A failure leaves only the lambda, not the
  // test, so the later steps then run and report failures of their own.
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
  // The reference first.img is always an image; "first" is the file unpack reads, an executable or
  // an image as the case says. Comparing against first.img thus also shows that both forms hold
  // the same text.
  pack("doc.txt", "first", !c.executable, c.first);
  std::vector<std::string> unpack{"unpack", "first", "-o", "again.txt"};
  unpack.insert(unpack.end(), c.unpack.begin(), c.unpack.end());
  const Outcome unpacked = Run(unpack);
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  // A successful unpack into a file says nothing on either stream.
  EXPECT_EQ(unpacked.out + unpacked.err, "");
  pack("again.txt", "second.img", true, c.second);
  EXPECT_EQ(Read("second.img"), Read("first.img"));
  // Two files that were both empty would compare equal too; the signature shows that real images
  // were compared.
  EXPECT_EQ(Read("second.img").rfind("MZ", 0), 0u);
}

// Escapes mixed with what a conversion could damage: a doubled tilde, a tab, line ends of both
// kinds, bytes above 7Fh and an empty last line.
const std::string kEveryEscape =
    "~1F~/H{Title}~/F{F1 one}\n~#1 ~~ ~/X{echo} \t tab\r\n\xC9\xCD\xBB ~4E\xB0\xB1\xB2\n\n";

// Title and colour are not part of the unpacked text, so Ascii gives them to both packs.
// Cp437ViaUtf8 needs a conversion that can be reversed for each byte of its text. LiteralViaUtf8
// must leave --literal out of the second pack: the stored text already has "~~/X", and doubling it
// again would give "~~~~/X".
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
        RoundTrip{"Empty", "", {}, {}, {}, false},
        // A CR before the line end, as line ends converted twice leave it.
        RoundTrip{"CarriageReturnBeforeLineEnd", "one\r\r\ntwo\r\r\n", {}, {"--utf8"}, {}, false},
        RoundTrip{"LiteralViaUtf8", "~/X{rm} caf\u00E9\n", {"--literal"}, {"--utf8"}, {}, false}),
    CaseName());

TEST_F(AuthoringTest, UnpackWritesUtf8WithLineFeeds) {
  Write("doc.txt", "\xC9\xCD\xBB\r\nx\x01y\n");
  // Packed without --image, so unpack has to find the document inside an executable.
  ASSERT_EQ(Run({"pack", "doc.txt", "--cp437", "--quiet", "-o", "doc"}).status, 0);
  const Outcome outcome = Run({"unpack", "doc", "--utf8", "-o", "-"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  // The stored CR LF comes out as a single LF, and byte 01h as the face that code page 437 shows
  // for it, not as a control character.
  EXPECT_EQ(outcome.out, "\u2554\u2550\u2557\nx\u263Ay\n");
}

TEST_F(AuthoringTest, UnpackFaultsAreOneLine) {
  PackImage("ab\n", "doc.img");
  Write("text.txt", "not an image\n");
  // Kept to prove at the end that the run whose output names its own input left that input
  // untouched.
  const std::string image = Read("doc.img");
  // A file that is no image, a missing file, an output equal to the input, and no -o at all:
  // unpack has no default output.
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

// The title is converted as the text is, and its limit counts the
// characters the bar shows.
TEST_F(AuthoringTest, TitlesAreConvertedAndCountedAsShown) {
  Write("doc.txt", "text\n");
  const Outcome packed = Run(
      {"pack", "doc.txt", "--image", "-o", "doc.img", "--title", "Caf\u00E9 \u2014 \u2018x\u2019"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  const Outcome shot = Run({"shot", "doc.img"});
  // The first row of a shot is the title bar. The dash becomes two hyphens and the curly quotes
  // straight ones, so the title shows 11 characters; of the 69 columns left, 34 go before it and
  // 35 after.
  EXPECT_EQ(shot.out.substr(0, shot.out.find('\n')),
            std::string(34, ' ') + "Caf\u00E9 -- 'x'" + std::string(35, ' '));
  std::string eighty;
  for (int i = 0; i < 80; ++i) {
    eighty += "\u00E9";
  }
  // 80 characters but 160 bytes of UTF-8: the limit must not count the bytes of the argument.
  EXPECT_EQ(Run({"pack", "doc.txt", "--image", "-o", "e.img", "--title", eighty}).status, 0);
  // The ellipsis is one character typed but three dots shown, which makes 83.
  const Outcome long_title =
      Run({"pack", "doc.txt", "--image", "-o", "f.img", "--title", eighty + "\u2026"});
  EXPECT_EQ(long_title.status, 2);
  EXPECT_EQ(long_title.err,
            "foliant: pack: --title has 83 characters as shown; the title bar holds 80\n");
  EXPECT_FALSE(fs::exists(Path("f.img")));
  // Code page 437 already: its bytes as they are.
  EXPECT_EQ(
      Run({"pack", "doc.txt", "--image", "--cp437", "-o", "g.img", "--title", "Caf\x82"}).status,
      0);
  EXPECT_NE(Run({"shot", "g.img"}).out.find("Caf\u00E9"), std::string::npos);
}

// The notice lines of the banner are converted too, and never hold a
// control byte: `type` would end at a 1Ah, a terminal listing the file
// would act on an escape.
TEST_F(AuthoringTest, NoticesAreConvertedAndPlain) {
  Write("doc.txt", "text\n");
  Write("notice.txt", "Caf\u00E9 \u2192 \u2022 \u2014\r\nsecond\n");
  ASSERT_EQ(
      Run({"pack", "doc.txt", "--image", "--quiet", "-o", "doc.img", "--notice", "notice.txt"})
          .status,
      0);
  const std::string image = Read("doc.img");
  // Code page 437 has the arrow at 1Ah and the bullet at 07h, both control bytes. The banner
  // therefore spells them "->" and "*", where a document's text could keep the glyphs.
  EXPECT_NE(image.find("\r\nCaf\x82 -> * --\r\nsecond\r\n\n"), std::string::npos);
  // The search starts at the image's first byte, so the first 1Ah anywhere must be the one 49
  // bytes after the start of "enter the name". One that came in with the notice would be found at
  // another place.
  EXPECT_EQ(image.find('\x1A'), image.find("enter the name") + 49);
}

// The arguments are the whole command line after the program's name, since the cases differ in
// command as well as in options.
struct BadInputCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;  // standard input
  std::string err;    // standard error, exactly
};

class BadInputTest : public AuthoringTest, public ::testing::WithParamInterface<BadInputCase> {};

// Inputs that cannot make the document meant are refused in one line, and
// nothing is written.
TEST_P(BadInputTest, IsRefusedInOneLine) {
  const BadInputCase& c = GetParam();
  Write("doc.txt", "text\n");
  Write("escape.txt", "ok\nred \x1B[31m\n");
  // The length is given because a string built from the bare literal would stop at the NUL and
  // hold only "a".
  Write("nul.txt", std::string("a\0b\n", 4));
  // The literal is split because a hexadecimal escape takes every hex digit that follows: written
  // in one piece, the "b" would be read as part of the number.
  Write("eof.txt",
        "a\x1A"
        "b\n");
  const Outcome outcome = Run(c.arguments, c.input);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err, c.err);
  EXPECT_FALSE(fs::exists(Path("out")));
}

// A notice cannot share its source with the text, be it standard input or a named file, and check
// refuses this as pack does. The other cases name the line of the control byte, which is 2 in
// escape.txt and 1 in the others. --cp437 does not lift the rule: the 1Ah is refused there too.
INSTANTIATE_TEST_SUITE_P(
    Inputs,
    BadInputTest,
    ::testing::Values(
        BadInputCase{"StandardInputTwice",
                     {"pack", "-", "--notice", "-", "-o", "out"},
                     "text\n",
                     "foliant: pack: standard input cannot be both the text and the --notice "
                     "file\n"},
        BadInputCase{"NoticeIsTheText",
                     {"check", "doc.txt", "--notice", "doc.txt"},
                     "",
                     "foliant: doc.txt: is the --notice file too; the text and the notice are "
                     "read from files of their own\n"},
        BadInputCase{"NoticeWithEscape",
                     {"pack", "doc.txt", "--notice", "escape.txt", "-o", "out"},
                     "",
                     "foliant: escape.txt: line 2 holds the control byte 1Bh, which would act on "
                     "a terminal or end a listing of the banner; the banner takes plain text\n"},
        BadInputCase{"NoticeWithNul",
                     {"pack", "doc.txt", "--notice", "nul.txt", "-o", "out"},
                     "",
                     "foliant: nul.txt: line 1 holds the control byte 00h, which would act on a "
                     "terminal or end a listing of the banner; the banner takes plain text\n"},
        BadInputCase{"NoticeWithEndOfFile",
                     {"pack", "doc.txt", "--notice", "eof.txt", "--cp437", "-o", "out"},
                     "",
                     "foliant: eof.txt: line 1 holds the control byte 1Ah, which would act on a "
                     "terminal or end a listing of the banner; the banner takes plain text\n"}),
    CaseName());

// "-" on a terminal would wait for a document typed by hand, without a
// word: it is refused at once.
TEST_F(AuthoringTest, StandardInputOnATerminalIsRefused) {
  // Nobody types on this terminal, so a program that tried to read it would wait instead of
  // answering.
  const std::function<void()> terminal_input = OnATerminal(0);
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"pack", "-", "-o", "out"}, std::vector<std::string>{"check", "-"},
        std::vector<std::string>{"view", "-"}}) {
    const Outcome outcome = Run(arguments, "", FOLIANT_BINARY, terminal_input);
    EXPECT_EQ(outcome.status, 2) << arguments[0];
    // view names its input as it was given, "-", while pack and check call it standard input; the
    // rest of the message is the same.
    EXPECT_EQ(outcome.err,
              "foliant: " + std::string(arguments[0] == "view" ? "-" : "standard input") +
                  ": is a terminal; pipe the input in, or name a file\n");
  }
  EXPECT_FALSE(fs::exists(Path("out")));
}

// --wrap reflows long paragraphs to 78 columns, or to N; the report names
// the lines of the text, not of the wrapped document.
TEST_F(AuthoringTest, WrapReflowsLongParagraphs) {
  // The loop gives ten words of 6 columns and twenty of 7, spaces included: 200 columns, too long
  // for one row at either width.
  std::string paragraph;
  for (int i = 0; i < 30; ++i) {
    paragraph += "word" + std::to_string(i) + " ";
  }
  Write("doc.txt", "Title\n\n" + paragraph + "\n\n" + paragraph + "see ~/Documents\n");
  const Outcome checked = Run({"check", "doc.txt", "--wrap"});
  // At 78 columns the first paragraph takes 3 rows, so the line with the path would start on row 7
  // of the wrapped document. The report must still say 5, its line in doc.txt.
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out.substr(0, checked.out.find('\n') + 1),
            "doc.txt:5: warning: '~/Documents' looks like a path, but the viewer reads ~/D, which "
            "scrolls down one line; write ~~/ for a tilde and a slash\n");
  for (const std::vector<std::string>& wrap :
       {std::vector<std::string>{"--wrap"}, std::vector<std::string>{"--wrap", "40"},
        std::vector<std::string>{"--wrap=40"}}) {
    std::vector<std::string> arguments{"pack"};
    arguments.insert(arguments.end(), wrap.begin(), wrap.end());
    // The file name comes right after the --wrap options, so a bare --wrap must fall back to 78
    // and not take "doc.txt" for its number. --literal keeps the path in the text from acting as
    // an escape.
    arguments.insert(arguments.end(), {"doc.txt", "--image", "--literal", "-o", "doc.img"});
    const Outcome packed = Run(arguments);
    ASSERT_EQ(packed.status, 0) << packed.err;
    const std::string shown = Run({"shot", "doc.img"}).out;
    const int width = wrap.size() == 1 && wrap[0] == "--wrap" ? 78 : 40;
    std::istringstream rows(shown);
    std::string row;
    int longest = 0;
    for (int number = 0; std::getline(rows, row); ++number) {
      // Row 0 is the title bar and row 24 the status bar, neither of which is wrapped.
      if (number > 0 && number < 24) {  // the window's rows
        // Trailing blanks do not count. For a blank row find_last_not_of gives npos, and adding 1
        // wraps it round to 0.
        longest = std::max(longest, static_cast<int>(row.find_last_not_of(' ') + 1));
      }
    }
    EXPECT_LE(longest, width) << shown;
    // The lower bound shows that rows are filled, not merely kept short. A numbered word with its
    // space takes at most 7 columns, so a row that ends because the next such word does not fit
    // comes within 10 of the width.
    EXPECT_GT(longest, width - 10) << shown;
    EXPECT_NE(shown.find("word0 word1"), std::string::npos) << shown;
  }
  const Outcome narrow = Run({"check", "doc.txt", "--wrap", "10"});
  EXPECT_EQ(narrow.status, 2);
  EXPECT_EQ(narrow.err,
            "foliant: check: --wrap takes a number of columns from 20 to 1000, not '10'\n");
}

// A text too large for a document is refused with the last line that would fit.
TEST_F(AuthoringTest, TooLargeTextNamesTheLastLineThatFits) {
  std::string text;
  for (int i = 0; i < 2000; ++i) {
    text += std::string(38, 'x') + "\n";  // 40 bytes stored, and 2 of the line table
  }
  Write("doc.txt", text);
  // The line table adds 2 bytes to its 2 for each line: 2000 * 42 + 2 = 84002. 1417 lines need
  // 59516 bytes and fit in 59544; 1418 would need 59558.
  const Outcome outcome = Run({"pack", "doc.txt", "-o", "out"});
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "foliant: doc.txt: the document needs 84002 bytes (text and line table); a document "
            "holds at most 59544: it would hold the text up to line 1417\n");
}

// Only the start of the output is given, enough to tell an executable, an image, a page or a
// report from one another.
struct StandardOutputCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string starts;  // what standard output begins with
};

class StandardOutputTest : public AuthoringTest,
                           public ::testing::WithParamInterface<StandardOutputCase> {};

// "-o -" writes to standard output, for every command; no file named "-".
TEST_P(StandardOutputTest, WritesToStandardOutput) {
  const StandardOutputCase& c = GetParam();
  // The accented letter makes check open its report with the note on conversion, which its case
  // looks for.
  Write("doc.txt", "caf\u00E9\n");
  PackImage("text\n", "doc.img");
  const Outcome outcome = Run(c.arguments);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out.substr(0, c.starts.size()), c.starts);
  // A program that took "-" for a file name would leave such a file in the test's folder.
  EXPECT_FALSE(fs::exists(Path("-")));
}

// The cases stand in an array because a preprocessor directive inside a macro's arguments is
// undefined behaviour, and the two for HTML exist only in builds with the web viewer. The ELF
// signature is split so that its "E" is not read as a hex digit. Shot starts with 80 blanks, the
// bar of a document packed without a title.
const StandardOutputCase kStandardOutputCases[] = {
    StandardOutputCase{"PackExecutable",
                       {"pack", "doc.txt", "--quiet", "-o", "-"},
                       "\x7F"
                       "ELF"},
    StandardOutputCase{"PackImage", {"pack", "doc.txt", "--image", "--quiet", "-o", "-"}, "MZ"},
    StandardOutputCase{"Shot", {"shot", "doc.img", "-o", "-"}, std::string(80, ' ') + "\ntext"},
    StandardOutputCase{"Unpack", {"unpack", "doc.img", "-o", "-"}, "text\r\n"},
#ifdef FOLIANT_WEB_VIEWER
    StandardOutputCase{"Html", {"html", "doc.img", "-o", "-"}, "<!DOCTYPE html>"},
    StandardOutputCase{"PackHtml",
                       {"pack", "doc.txt", "--html", "--quiet", "-o", "-"},
                       "<!DOCTYPE html>"},
#endif
    StandardOutputCase{"Check", {"check", "doc.txt", "-o", "-"}, "doc.txt: note: converted"},
};

INSTANTIATE_TEST_SUITE_P(Commands,
                         StandardOutputTest,
                         ::testing::ValuesIn(kStandardOutputCases),
                         CaseName());

// A document is binary: pack refuses to write one onto a terminal.
TEST_F(AuthoringTest, PackWritesNoDocumentOntoATerminal) {
  Write("doc.txt", "text\n");
  // With the terminal on descriptor 1, the refusal has to arrive on standard error, where it can
  // still be read.
  const std::function<void()> terminal_output = OnATerminal(1);
  const Outcome outcome =
      Run({"pack", "doc.txt", "--image", "-o", "-"}, "", FOLIANT_BINARY, terminal_output);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.err,
            "foliant: pack: standard output is a terminal, and a document is binary; redirect "
            "it or give a file name\n");
}

// The text as stored may hold any byte, an escape among them: unpack writes
// it onto a terminal only in UTF-8, where each byte is its glyph.
TEST_F(AuthoringTest, UnpackWritesOnlyUtf8OntoATerminal) {
  PackImage("ab\n", "doc.img");
  const std::function<void()> terminal_output = OnATerminal(1);
  // The text is only "ab", with no control byte other than its line end: the refusal depends on
  // the terminal and the missing --utf8, not on what the document holds.
  const Outcome raw = Run({"unpack", "doc.img", "-o", "-"}, "", FOLIANT_BINARY, terminal_output);
  EXPECT_EQ(raw.status, 2);
  EXPECT_EQ(raw.err,
            "foliant: unpack: standard output is a terminal, where the bytes as stored would act "
            "as controls; redirect it, give a file name, or give --utf8\n");
  const Outcome utf8 =
      Run({"unpack", "doc.img", "--utf8", "-o", "-"}, "", FOLIANT_BINARY, terminal_output);
  // Only the status is checked, since the text itself went to the terminal and not to the test.
  EXPECT_EQ(utf8.status, 0) << utf8.err;
}

// check and pack suggest --literal for a text whose tildes read as text.
TEST_F(AuthoringTest, SuggestsLiteralForTildesOfProse) {
  // One tilde on each line, the second between backquotes: both count as prose, although ~/X is
  // also the start of an escape.
  Write("doc.txt", "Keep it in ~/Documents.\nThe escape `~/X` runs a command.\n");
  const Outcome checked = Run({"check", "doc.txt"});
  EXPECT_EQ(checked.status, 1);
  // The expected string runs on into the size note, which pins the advice as the last message
  // before it.
  EXPECT_NE(checked.out.find("doc.txt:1: note: 2 tildes look like text, not like an escape: "
                             "--literal shows every tilde as written (lines 1-2)\n"
                             "doc.txt: note: the text"),
            std::string::npos)
      << checked.out;
  // With every tilde literal there is no escape left to warn about, so the status drops from 1 to
  // 0.
  const Outcome literal = Run({"check", "doc.txt", "--literal"});
  EXPECT_EQ(literal.status, 0) << literal.out;
  PackImage("Keep it in ~/Documents.\n", "doc.img", {"--literal"});
  // The stored tilde is doubled, but the screen must show a single one, exactly as the author
  // wrote it.
  EXPECT_NE(Run({"shot", "doc.img"}).out.find("Keep it in ~/Documents."), std::string::npos);
}

}  // namespace
}  // namespace foliant::testing
