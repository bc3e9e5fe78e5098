// The foliant program as tools and users run it: pack, shot, view, help,
// version and bound executables, each a separate process.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <variant>

#include "hosts/headless/screen_dump.h"
#include "support/case_names.h"
#include "support/cli_fixture.h"
#include "support/test_support.h"

namespace foliant::testing {
namespace {

using foliant::testing::CaseName;
using foliant::testing::PrintTo;

namespace fs = std::filesystem;

// --- A small JSON reader, enough for the shot format ---

struct Json {
  using Array = std::vector<Json>;
  using Object = std::map<std::string, Json>;
  // The first alternative is std::nullptr_t, so a Json built without a value is null. The reader
  // picks the others by exact type: Json{true} holds a bool, Json{number} a double, Json{*s} a
  // string.
  std::variant<std::nullptr_t, bool, double, std::string, Array, Object> value;

  bool IsNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  // Each std::get accessor throws std::bad_variant_access when the value is of another kind. A
  // member of the wrong type therefore ends the test with a failure instead of passing as some
  // default.
  const std::string& Str() const { return std::get<std::string>(value); }
  const Array& Arr() const { return std::get<Array>(value); }
  const Object& Obj() const { return std::get<Object>(value); }
  double Num() const { return std::get<double>(value); }
  bool Bool() const { return std::get<bool>(value); }
};

// A recursive descent reader with one position, at_, which only moves forward. Each parsing step
// returns nullopt or false on a mismatch, and the callers pass that up without trying another
// reading, so one bad character refuses the whole document. The reader keeps only a view, so the
// string it is given must outlive the call to Document.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The document's one value, or nullopt when the text is not JSON.
  std::optional<Json> Document() {
    // Space after the value is allowed, anything else is not. For "1 2", Value takes the 1 and
    // Space moves at_ to 2, which is short of the size 3, so the result is nullopt.
    std::optional<Json> value = Value();
    Space();
    return value && at_ == text_.size() ? value : std::nullopt;
  }

 private:
  void Space() {
    // The cast matters where char is signed: std::isspace is undefined for negative arguments, and
    // UTF-8 text has bytes above 0x7F.
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) {
      ++at_;
    }
  }
  // Skips leading space and takes c if it comes next. On a mismatch the space stays skipped, which
  // does no harm because the callers allow space at those places anyway.
  bool Eat(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Word(std::string_view word) {
    Space();
    // at_ is at most the size, so substr cannot throw, and a tail shorter than the word simply
    // compares unequal. What follows the word is not looked at: for "nullx" the x is left over,
    // and the caller's next Eat or the final size check in Document fails on it.
    if (text_.substr(at_, word.size()) != word) {
      return false;
    }
    at_ += word.size();
    return true;
  }
  std::optional<std::string> String() {
    if (!Eat('"')) {
      return std::nullopt;
    }
    std::string out;
    while (at_ < text_.size() && text_[at_] != '"') {
      char c = text_[at_++];
      // A raw control byte within a string is not valid JSON. Without the cast, UTF-8 bytes would
      // be negative where char is signed and would be refused here too.
      if (static_cast<unsigned char>(c) < 0x20) {
        return std::nullopt;
      }
      if (c == '\\') {
        if (at_ >= text_.size()) {
          return std::nullopt;
        }
        // Taking the escaped character here keeps the loop condition from seeing it, so in a\"b
        // the quote is added to the string and does not end it.
        c = text_[at_++];
        if (c != '"' && c != '\\' && c != '/') {
          return std::nullopt;  // the shot format needs no other escape
        }
      }
      out.push_back(c);
    }
    // The loop stops at a quote or at the end of the text. In the second case Eat finds nothing
    // and the unterminated string is refused.
    return Eat('"') ? std::optional(out) : std::nullopt;
  }
  // Chooses the kind of value by its first character and calls itself for the items of arrays and
  // objects. Words are tried after the bracketed kinds, and whatever is left must be a number.
  std::optional<Json> Value() {
    Space();
    if (at_ >= text_.size()) {
      return std::nullopt;
    }
    const char c = text_[at_];
    if (c == '"') {
      std::optional<std::string> s = String();
      return s ? std::optional(Json{*s}) : std::nullopt;
    }
    if (c == '[') {
      ++at_;
      Json::Array array;
      // The empty array needs its own test because the loop below demands an item each time round.
      // That also refuses a trailing comma: in [1,] the second call of Value meets the bracket,
      // finds no digit and returns nullopt.
      if (Eat(']')) {
        return Json{array};
      }
      do {
        std::optional<Json> item = Value();
        if (!item) {
          return std::nullopt;
        }
        array.push_back(*item);
      } while (Eat(','));
      return Eat(']') ? std::optional(Json{array}) : std::nullopt;
    }
    if (c == '{') {
      ++at_;
      Json::Object object;
      if (Eat('}')) {
        return Json{object};
      }
      do {
        std::optional<std::string> key = String();
        if (!key || !Eat(':')) {
          return std::nullopt;
        }
        std::optional<Json> item = Value();
        if (!item) {
          return std::nullopt;
        }
        // With a repeated key the last value wins, so a size check on the object counts distinct
        // keys.
        object[*key] = *item;
      } while (Eat(','));
      return Eat('}') ? std::optional(Json{object}) : std::nullopt;
    }
    if (Word("null")) {
      return Json{nullptr};
    }
    if (Word("true")) {
      return Json{true};
    }
    if (Word("false")) {
      return Json{false};
    }
    // Collects digits and minus signs only, so the reader takes whole numbers. Of 1.5 it would
    // read the 1 and leave ".5", which the caller then refuses.
    std::size_t end = at_;
    while (end < text_.size() &&
           (std::isdigit(static_cast<unsigned char>(text_[end])) || text_[end] == '-')) {
      ++end;
    }
    // No digit or sign here means the text starts no known value, such as a misspelt word or a
    // stray bracket. It must return before std::stod, which throws on an empty string.
    if (end == at_) {
      return std::nullopt;
    }
    const double number = std::stod(std::string(text_.substr(at_, end - at_)));
    at_ = end;
    return Json{number};
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

#ifdef FOLIANT_WEB_VIEWER
// Standard Base64 with padding, written here so that the test's expected text does not come from
// the program under test. For the single byte 'M' (0x4D) the loop writes its top six bits, 19, as
// T; the two bits left over, shifted up by four, give 16, or Q; padding makes it "TQ==". Empty
// input gives an empty string.
std::string Base64Of(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t group = 0;
  int bits = 0;
  for (const char c : bytes) {
    // group is never cleared. At most four unwritten bits remain from earlier bytes, so twelve
    // bits are enough; older ones drop off the top of the unsigned word, and the 0x3F mask hides
    // the rest.
    group = (group << 8) | static_cast<unsigned char>(c);
    bits += 8;
    while (bits >= 6) {
      bits -= 6;
      out.push_back(kDigits[(group >> bits) & 0x3F]);
    }
  }
  // Two or four bits are left when the length is not a multiple of three. They are moved to the
  // top of a last digit, with zeros below.
  if (bits > 0) {
    out.push_back(kDigits[(group << (6 - bits)) & 0x3F]);
  }
  while (out.size() % 4 != 0) {
    out.push_back('=');
  }
  return out;
}
#endif

// The expected screen, made inside the test process from the text rather than from an image file.
// The tests compare it with what the program prints, so config must repeat the pack options given
// on the command line, such as the title; otherwise the two screens differ.
std::string Shot(const std::string& text,
                 std::string_view keys,
                 headless::DumpFormat format,
                 RunConfig config = {}) {
  HeadlessRun run(text, keys, config);
  return headless::DumpScreen(run.machine(), format,
                              {run.outcome().ended, run.outcome().exit_code});
}

// Compares the image byte for byte with the one the library makes from the same input. The options
// below must match the command line one for one: the lower-case 2e becomes 0x2E, and the notice
// file's two lines become two strings without line ends. The text mixes CR LF with LF and has a
// colour escape, so those pass through both ways as well.
TEST_F(CliTest, PackImageWritesWhatThePackerMakes) {
  const std::string text = "Hello\r\nWorld\n~4Ecolour\n";
  Write("doc.txt", text);
  Write("notice.txt", "First notice\nSecond notice\n");
  const Outcome outcome = Run({"pack", "doc.txt", "--image", "-o", "doc.img", "--title", "My Title",
                               "--colour", "2e", "--notice", "notice.txt"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  document::PackOptions options;
  options.title = "My Title";
  options.text_attribute = 0x2E;
  options.notice = {"First notice", "Second notice"};
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
  // Stops at a packer error, because comparing the file with the bytes of a failed result would
  // say nothing.
  ASSERT_EQ(packed.error, "");
  EXPECT_EQ(Read("doc.img"), std::string(packed.file.begin(), packed.file.end()));
}

TEST_F(CliTest, PackReadsStandardInput) {
  const std::string text = NumberedLines(5);
  // The dash stands for standard input, which Run feeds from its second argument. The image must
  // not depend on where the text came from.
  ASSERT_EQ(Run({"pack", "-", "--image", "-o", "stdin.img"}, text).status, 0);
  PackImage(text, "file.img");
  EXPECT_EQ(Read("stdin.img"), Read("file.img"));
}

TEST_F(CliTest, ShotWritesTheScreenAsText) {
  const std::string text = NumberedLines(30);
  PackImage(text, "doc.img", {"--title", "Numbers"});
  const Outcome outcome = Run({"shot", "doc.img", "--keys", "PgDn"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  RunConfig config;
  // Has to repeat the title given to PackImage above, as it shows in the first row of the screen.
  config.pack.title = "Numbers";
  EXPECT_EQ(outcome.out, Shot(text, "PgDn", headless::DumpFormat::kText, config));

  const std::vector<std::string> rows = SplitLines(outcome.out);
  ASSERT_EQ(rows.size(), 25u);
  for (const std::string& row : rows) {
    // Counts characters, not bytes: the arrows in the status row take three bytes each in UTF-8,
    // so the size of that row is more than 80.
    EXPECT_EQ(CodePoints(row), 80) << row;
  }
  // The title is centred in 80 columns. Its 7 characters leave 73, split as 36 before and 37
  // after, the odd one going to the right.
  EXPECT_EQ(rows[0], std::string(36, ' ') + "Numbers" + std::string(37, ' '));
  EXPECT_EQ(rows[1], "Line 7" + std::string(74, ' '));
  EXPECT_EQ(rows[24],
            "Esc=Quit,T=Write,F=Find,C=Cont,Keys=\u2191,\u2193,\u2192,\u2190,"
            "PgUp,PgDn,Home,End,Row=0008,Col=001 ");
  EXPECT_EQ(outcome.out.back(), '\n');
}

// A run escape without a brace goes to the top, even right after another
// escape's command has ended and a label jump has brought the view to it.
TEST_F(CliTest, ShotRunEscapeWithoutABraceGoesToTheTop) {
  std::string text;
  for (int line = 1; line <= 70; ++line) {
    text += line == 31   ? "cmd ~/1~/X{echo hi}\n"
            : line == 61 ? "~#1label page ~/X\n"
                         : "Line " + std::to_string(line) + "\n";
  }
  PackImage(text, "doc.img");
  const Outcome outcome = Run({"shot", "doc.img", "--keys", "PgDn Enter"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> rows = SplitLines(outcome.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[1].substr(0, 7), "Line 1 ");
  EXPECT_NE(rows[24].find("Row=0001"), std::string::npos) << rows[24];
}

// T in shot writes as the viewer would, but never over the image being
// shown (nor the program itself): the status row says why and a key goes on.
TEST_F(CliTest, ShotNeverWritesOverTheImageShown) {
  PackImage(NumberedLines(30), "doc.img");
  const std::string image = ReadAll(Path("doc.img"));
  // The key script opens the write prompt, types the name and confirms it. The refusal is part of
  // the screen, not a failure of shot, so the status is still 0.
  const Outcome waiting = Run({"shot", "doc.img", "--keys", "T str:doc.img Enter"});
  EXPECT_EQ(waiting.status, 0) << waiting.err;
  const std::vector<std::string> rows = SplitLines(waiting.out);
  ASSERT_EQ(rows.size(), 25u);
  EXPECT_EQ(rows[24],
            "Cannot write doc.img: it is the document being shown" + std::string(28, ' '));
  EXPECT_EQ(ReadAll(Path("doc.img")), image);

  // The field holds 64 characters: a longer path to the program is not tried.
  if (std::string(FOLIANT_BINARY).size() <= 64) {
    const Outcome program =
        Run({"shot", "doc.img", "--keys", std::string("T str:") + FOLIANT_BINARY + " Enter"});
    EXPECT_NE(program.out.find("it is the running program"), std::string::npos) << program.out;
  }

  // The counterpart of the refusals: another name is written, the status row goes back to its key
  // list, and the directory holds exactly one new file.
  const Outcome written = Run({"shot", "doc.img", "--keys", "T str:copy.txt Enter"});
  EXPECT_EQ(SplitLines(written.out)[24].substr(0, 8), "Esc=Quit");
  EXPECT_EQ(Files(), (std::vector<std::string>{"copy.txt", "doc.img"}));
}

TEST_F(CliTest, ShotWritesJson) {
  const std::string text = NumberedLines(30);
  PackImage(text, "doc.img");
  // Two passes over the same document, one with the viewer still waiting for a key and one after
  // Esc has ended it. The members that depend on this are checked against ended further down.
  for (const auto& [keys, ended] : {std::pair{"PgDn", false}, std::pair{"PgDn Esc", true}}) {
    const Outcome outcome = Run({"shot", "doc.img", "--keys", keys, "--format", "json"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, Shot(text, keys, headless::DumpFormat::kJson));
    const std::optional<Json> json = JsonReader(outcome.out).Document();
    ASSERT_TRUE(json) << outcome.out;
    const Json::Object& object = json->Obj();
    // The six members are chars, attrs, text, cursor, ended and exit_code. A new member in the
    // format has to be counted here.
    EXPECT_EQ(object.size(), 6u);
    // One row is 80 cells of two upper-case hex digits each, hence 160. regex_match must cover the
    // whole string, so a row that is too long fails as well.
    const std::regex hex("[0-9A-F]{160}");
    for (const char* key : {"chars", "attrs"}) {
      ASSERT_EQ(object.at(key).Arr().size(), 25u) << key;
      for (const Json& row : object.at(key).Arr()) {
        EXPECT_TRUE(std::regex_match(row.Str(), hex)) << key << ": " << row.Str();
      }
    }
    const Json::Array& chars = object.at("chars").Arr();
    const Json::Array& attrs = object.at("attrs").Arr();
    EXPECT_EQ(chars[1].Str().substr(0, 16), "4C696E6520372020");  // "Line 7  "
    std::string title_bar;
    for (int column = 0; column < 80; ++column) {
      title_bar += "70";
    }
    EXPECT_EQ(attrs[0].Str(), title_bar);
    EXPECT_EQ(attrs[1].Str().substr(0, 2), "1F");
    EXPECT_EQ(attrs[24].Str().substr(0, 2), ended ? "17" : "70");
    // Runs the same keys again in the default text format, so the text member is held to the rows
    // that format prints.
    const std::vector<std::string> rows = SplitLines(Run({"shot", "doc.img", "--keys", keys}).out);
    ASSERT_EQ(object.at("text").Arr().size(), 25u);
    for (std::size_t row = 0; row < 25; ++row) {
      EXPECT_EQ(object.at("text").Arr()[row].Str(), rows[row]);
    }
    const Json::Array& cursor = object.at("cursor").Arr();
    ASSERT_EQ(cursor.size(), 2u);
    // Row and column count from zero. While the viewer runs, the cursor stands in the last cell of
    // the 25 by 80 screen; after Esc it is at the start of the row above the last.
    EXPECT_EQ(cursor[0].Num(), ended ? 23 : 24);
    EXPECT_EQ(cursor[1].Num(), ended ? 0 : 79);
    EXPECT_EQ(object.at("ended").Bool(), ended);
    // There is no exit code until the viewer has ended, and the format says so with null instead
    // of a number. Num would throw on that null, so the two cases need separate checks.
    if (ended) {
      EXPECT_EQ(object.at("exit_code").Num(), 0);
    } else {
      EXPECT_TRUE(object.at("exit_code").IsNull());
    }
  }
}

TEST_F(CliTest, ShotReportsTheVideoModeError) {
  PackImage(NumberedLines(3), "doc.img");
  // Mode 1 is a valid argument that the viewer itself turns down, so the message is on the screen
  // and shot succeeds. Mode 300, among the error cases below, is refused as an argument with
  // status 2.
  const Outcome outcome = Run({"shot", "doc.img", "--mode", "1", "--format", "json"});
  EXPECT_EQ(outcome.status, 0);
  const std::optional<Json> json = JsonReader(outcome.out).Document();
  ASSERT_TRUE(json) << outcome.out;
  EXPECT_EQ(json->Obj().at("text").Arr()[0].Str(),
            "Wrong video mode, cannot display text" + std::string(43, ' '));
  EXPECT_TRUE(json->Obj().at("ended").Bool());
  EXPECT_EQ(json->Obj().at("exit_code").Num(), 0);
  const Json::Array& cursor = json->Obj().at("cursor").Arr();
  // The cursor is left at the start of the row below the message.
  EXPECT_EQ(cursor[0].Num(), 1);
  EXPECT_EQ(cursor[1].Num(), 0);
}

TEST_F(CliTest, ShotWritesToAFile) {
  PackImage(NumberedLines(3), "doc.img");
  const Outcome outcome = Run({"shot", "doc.img", "-o", "screen.txt", "--format", "txt"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "");
  // Leaving out --keys has to give the same screen as an empty key script. The file holds what
  // would otherwise go to standard output, which stays empty.
  EXPECT_EQ(Read("screen.txt"), Shot(NumberedLines(3), "", headless::DumpFormat::kText));
}

// No byte of a document reaches a terminal as a control sequence: control
// bytes show as their glyphs, and the HTML page shows markup as text.
TEST_F(CliTest, DocumentBytesNeverBecomeControlsOrMarkup) {
  // The literal is split after \x9B because a hex escape takes in every hex digit that follows:
  // joined up, the 3 and the 1 would become part of the escape. The text puts terminal sequences,
  // C1 bytes, markup and JSON's own special characters into one document.
  const std::string text =
      "Line 0 \x1B]0;title\a \x1B[2J \x9B"
      "31m \b\x7F\x1B<script>alert(1)</script>&amp;\n"
      "\x0E\x0F\x1C\x1D\x1E\x1F\x80\x85\x8D\x9F \"quoted\" back\\slash\n";
  PackImage(text, "doc.img");
  for (const char* format : {"txt", "ansi", "html", "json"}) {
    const Outcome outcome = Run({"shot", "doc.img", "--format", format});
    EXPECT_EQ(outcome.status, 0) << format;
    EXPECT_EQ(outcome.err, "") << format;
    // Applies to the ansi format too, although that output must contain escape sequences, as
    // checked below. StrayControls is thus about controls other than those the format itself
    // writes.
    EXPECT_EQ(StrayControls(outcome.out), "") << format;
    EXPECT_GE(CodePoints(outcome.out), 0) << format << " is not UTF-8";
    EXPECT_NE(outcome.out.find("Line 0"), std::string::npos) << format;
  }
  const std::optional<Json> json =
      JsonReader(Run({"shot", "doc.img", "--format", "json"}).out).Document();
  ASSERT_TRUE(json);
  // Row 0 is the title bar, so the second line of the document is row 2. The reader has already
  // undone the JSON escapes, which is why the plain quotes and backslash are looked for.
  EXPECT_NE(json->Obj().at("text").Arr()[2].Str().find("\"quoted\" back\\slash"),
            std::string::npos);
  const std::string ansi = Run({"shot", "doc.img", "--format", "ansi"}).out;
  EXPECT_NE(ansi.find("\x1B["), std::string::npos);
  EXPECT_EQ(SplitLines(ansi).size(), 25u);
  const std::string html = Run({"shot", "doc.img", "--format", "html"}).out;
  EXPECT_NE(html.find("<html"), std::string::npos);
  EXPECT_NE(html.find("</html>"), std::string::npos);
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_NE(html.find("&lt;script&gt;"), std::string::npos);
  // The document's "&amp;" is five ordinary characters, not an entity. Its ampersand has to be
  // escaped again, or a browser would show just "&".
  EXPECT_NE(html.find("&amp;amp;"), std::string::npos);
}

TEST_F(CliTest, HelpAndVersionExitZero) {
  for (const char* option : {"--help", "-h"}) {
    const Outcome help = Run({option});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    for (const char* word : {"pack", "shot", "view", "--keys", "--format"}) {
      EXPECT_NE(help.out.find(word), std::string::npos) << word;
    }
  }
  // The targets' descriptions stand in one column.
  const std::string help = Run({"--help"}).out;
  // Each name plus its padding is 16 characters wide: 12 and 4, 13 and 3, 14 and 2. The leading
  // line break ties the entry to the start of a line.
  for (const char* line :
       {"\n  linux-x86_64    Linux", "\n  linux-aarch64   Linux", "\n  windows-x86_64  Windows"}) {
    EXPECT_NE(help.find(line), std::string::npos) << line;
  }
  const Outcome version = Run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.err, "");
  EXPECT_TRUE(std::regex_match(version.out, std::regex("foliant [0-9]+\\.[0-9]+\\.[0-9]+\n")))
      << version.out;
}

// The usage a command prints for a fault is the line --help shows for it, and
// it names every option that the command takes, and none that would do
// nothing there (check and preview take pack's options that say what pack
// writes only so that the commands swap in a command line).
TEST_F(CliTest, UsageOfEachCommandIsTheOneInTheHelp) {
  const std::string help = Run({"--help"}).out;
  // One row per command. Entries in options must occur in the usage as spelt, brackets included,
  // so "[-o OUT]" also says that check may go without -o. unlisted defaults to empty, so that most
  // rows can leave it out.
  const struct {
    const char* command;
    std::vector<const char*> options;
    std::vector<const char*> unlisted = {};
  } commands[] = {
      {"view", {"--allow-commands"}},
      {"pack",
       {"-o OUT", "--image", "--html", "--title TEXT", "--colour HH", "--notice FILE", "--cp437",
        "--tabs N", "--quiet", "--strict"}},
      {"check",
       {"[-o OUT]", "--title TEXT", "--cp437", "--tabs N", "--quiet", "--strict"},
       {"--image", "--html", "--target"}},
      {"preview",
       {"--title TEXT", "--wrap [N]", "--markdown", "--strict", "--watch", "--allow-commands"},
       {"-o", "--image", "--html", "--target"}},
      {"unpack", {"-o TEXT", "--utf8"}},
      {"shot", {"--keys SCRIPT", "--format", "-o FILE", "--mode N", "--allow-commands"}},
      {"html", {"-o OUT.html"}},
  };
  for (const auto& c : commands) {
    // Each of these commands faults when run without arguments, and its error line ends with the
    // usage in parentheses.
    const std::string err = Run({c.command}).err;
    const std::size_t start = err.find("(usage: ");
    ASSERT_NE(start, std::string::npos) << err;
    // Skips the 8 characters of "(usage: " and stops before the last closing parenthesis. In
    // "foliant: x (usage: foliant view A)" start is 11 and the parenthesis is at 33, so 33 - 11 -
    // 8 = 14 characters remain: "foliant view A".
    const std::string usage = err.substr(start + 8, err.rfind(')') - start - 8);
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(usage.rfind(std::string("foliant ") + c.command + " ", 0), 0u) << usage;
    EXPECT_NE(help.find("  " + usage + "\n"), std::string::npos) << usage;
    for (const char* option : c.options) {
      EXPECT_NE(usage.find(option), std::string::npos) << c.command << ": " << option;
    }
    for (const char* option : c.unlisted) {
      // Looks for the option right after an opening bracket, the way the usage introduces an
      // optional flag. The bare letters of a short one like -o could turn up inside other words.
      EXPECT_EQ(usage.find(std::string(" [") + option), std::string::npos)
          << c.command << ": " << option;
    }
  }
}

// One faulty command line and what its error must mention. The name becomes part of the GoogleTest
// name, so it has to be unique within its list and made of letters and digits.
struct ErrorCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> named;  // words the error line must hold
};

// Takes the parameter through WithParamInterface because CliTest is already a test fixture;
// TestWithParam would bring in a second Test base.
class CliErrorTest : public CliTest, public ::testing::WithParamInterface<ErrorCase> {
 protected:
  void SetUp() override {
    // Has to come first, so that the base fixture is set up before its helpers write the files
    // below. The cases refer to these files by name, so renaming one means changing the lists too.
    CliTest::SetUp();
    PackImage("ab\ncd\nef\n", "good.img");
    std::string image = Read("good.img");
    WriteAll(Path("truncated.img"), image.substr(0, image.size() - 1));
    // Line 1 starting one byte late: it no longer follows a CR LF.
    image[image.size() - 6] = static_cast<char>(image[image.size() - 6] + 1);
    // As long as good.img and different in one byte, so its length gives nothing away and the line
    // table itself has to be checked. The matching case expects "CR LF" in the message.
    Write("badtable.img", image);
    Write("text.txt", "Just a text, not an image.\n");
    Write("big.txt", std::string(70000, 'x'));
    fs::create_directory(Path("folder"));
  }
};

// Every error is one line on standard error naming what is wrong (and the
// file, when there is one), status 2, and nothing on standard output or
// on the disk.
TEST_P(CliErrorTest, GivesOneLineAndStatusTwo) {
  const ErrorCase& c = GetParam();
  // Taken after SetUp, so it lists the prepared files. Comparing it with the list at the end shows
  // that the failed command left no output file behind, not even a partial one.
  const std::vector<std::string> before = Files();
  const Outcome outcome = Run(c.arguments);
  EXPECT_EQ(outcome.status, 2);
  EXPECT_EQ(outcome.out, "");
  // An assertion, not an expectation, because back() on an empty string is undefined.
  ASSERT_FALSE(outcome.err.empty());
  // One line break in all, together with a line break as the last character, means exactly one
  // line.
  EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
  EXPECT_EQ(outcome.err.back(), '\n');
  EXPECT_EQ(outcome.err.rfind("foliant: ", 0), 0u) << outcome.err;
  EXPECT_EQ(StrayControls(outcome.err), "") << outcome.err;
  for (const std::string& word : c.named) {
    EXPECT_NE(outcome.err.find(word), std::string::npos)
        << "no '" << word << "' in " << outcome.err;
  }
  EXPECT_EQ(Files(), before);
}

// One character over the limit of 80 that the error message names. It is defined ahead of the
// lists that use it, since objects in one source file are initialised in order.
const std::string kLongTitle(81, 'T');

// Arguments hold raw bytes, while the expected words hold their visible spelling: a line break in
// a file name is looked for as the four characters \x0A. Without that escaping such a name would
// also break the rule of one line per error. To add a case, add a row; the test body applies the
// same checks to it.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    CliErrorTest,
    ::testing::Values(
        ErrorCase{"UnknownCommand", {"frobnicate"}, {"frobnicate"}},
        ErrorCase{"ShotMissingImage", {"shot", "missing.img"}, {"missing.img"}},
        ErrorCase{"ShotFolder", {"shot", "folder"}, {"folder"}},
        ErrorCase{"ShotNotAnImage", {"shot", "text.txt"}, {"text.txt"}},
        ErrorCase{"ShotTruncatedImage", {"shot", "truncated.img"}, {"truncated.img", "truncated"}},
        ErrorCase{"ShotBadLineTable", {"shot", "badtable.img"}, {"badtable.img", "CR LF"}},
        ErrorCase{"ShotBadImageWritesNoFile",
                  {"shot", "truncated.img", "-o", "screen.txt"},
                  {"truncated.img"}},
        ErrorCase{"ShotNameWithControls",
                  {"shot", "bad\nname\x1B[2J.img"},
                  {"bad\\x0Aname\\x1B[2J.img"}},
        // C1 characters (CSI as C2 9B), bytes that start no valid UTF-8
        // character, overlong forms, surrogates, and the characters that
        // break a line or turn its direction are escaped byte by byte;
        // printable UTF-8 stays as it is.
        ErrorCase{"ShotNameWithC1Controls",
                  {"shot",
                   "csi\xC2\x9B"
                   "2J next\xC2\x85line.img"},
                  {"csi\\xC2\\x9B2J next\\xC2\\x85line.img"}},
        ErrorCase{"ShotNameWithInvalidUtf8",
                  {"shot",
                   "raw\x9B"
                   "2J \xC0\xAF \xED\xA0\x80 \xF5 \xE2\x82.img"},
                  {"raw\\x9B2J \\xC0\\xAF \\xED\\xA0\\x80 \\xF5 \\xE2\\x82.img"}},
        ErrorCase{"ShotNameTurnedOrBroken",
                  {"shot", "gpj\xE2\x80\xAE.img \xE2\x80\xA8"},
                  {"gpj\\xE2\\x80\\xAE.img \\xE2\\x80\\xA8"}},
        ErrorCase{"ShotNamePrintableUtf8",
                  {"shot", "caf\xC3\xA9 \xE2\x82\xAC.img"},
                  {"caf\xC3\xA9 \xE2\x82\xAC.img"}},
        ErrorCase{"ShotKeyWithControls",
                  {"shot", "good.img", "--keys", "\x1B]0;x\a"},
                  {"\\x1B]0;x\\x07"}},
        ErrorCase{"ShotNoImage", {"shot"}, {"shot"}},
        ErrorCase{"ShotTwoImages", {"shot", "good.img", "good.img"}, {"more than one"}},
        ErrorCase{"ShotUnknownOption", {"shot", "good.img", "--frobnicate"}, {"--frobnicate"}},
        ErrorCase{"ShotUnknownFormat", {"shot", "good.img", "--format", "pdf"}, {"pdf"}},
        ErrorCase{"ShotBadKey", {"shot", "good.img", "--keys", "PgDn Bogus"}, {"Bogus"}},
        ErrorCase{"ShotBadWait", {"shot", "good.img", "--keys", "wait:0"}, {"wait:0"}},
        ErrorCase{"ShotBadMode", {"shot", "good.img", "--mode", "300"}, {"300"}},
        ErrorCase{"ShotModeNotANumber", {"shot", "good.img", "--mode", "3x"}, {"3x"}},
        ErrorCase{"ShotOptionWithoutValue", {"shot", "good.img", "--keys"}, {"--keys"}},
        ErrorCase{"ShotUnwritableOutput",
                  {"shot", "good.img", "-o", "nodir/screen.txt"},
                  {"nodir/screen.txt"}},
        ErrorCase{"ViewMissingImage", {"view", "missing.img"}, {"missing.img"}},
        ErrorCase{"ViewBadImage", {"view", "badtable.img"}, {"badtable.img"}},
        ErrorCase{"ViewNoImage", {"view"}, {"view"}},
        ErrorCase{"ViewUnknownOption", {"view", "good.img", "--frobnicate"}, {"--frobnicate"}},
        ErrorCase{"PackMissingText", {"pack", "missing.txt", "-o", "out"}, {"missing.txt"}},
        ErrorCase{"PackFolder", {"pack", "folder", "-o", "out"}, {"folder"}},
        ErrorCase{"PackNoOutput", {"pack", "text.txt"}, {"-o"}},
        ErrorCase{"PackNoText", {"pack", "-o", "out"}, {"TEXT"}},
        ErrorCase{"PackOutputWithoutValue", {"pack", "text.txt", "-o"}, {"-o"}},
        ErrorCase{"PackTwoTexts", {"pack", "text.txt", "text.txt", "-o", "out"}, {"more than one"}},
        ErrorCase{"PackUnknownOption", {"pack", "text.txt", "-o", "out", "--frob"}, {"--frob"}},
        ErrorCase{"PackBadColour", {"pack", "text.txt", "-o", "out", "--colour", "ZZ"}, {"ZZ"}},
        ErrorCase{"PackLongColour", {"pack", "text.txt", "-o", "out", "--colour", "123"}, {"123"}},
        ErrorCase{"PackBadTabs", {"pack", "text.txt", "-o", "out", "--tabs", "x"}, {"--tabs", "x"}},
        ErrorCase{"PackTooManyTabStops",
                  {"pack", "text.txt", "-o", "out", "--tabs", "81"},
                  {"--tabs", "81"}},
        ErrorCase{"CheckLongTitle",
                  {"check", "text.txt", "--title", kLongTitle},
                  {"check", "--title", "81"}},
        ErrorCase{"UnpackNotAnImage", {"unpack", "text.txt", "-o", "out"}, {"text.txt"}},
        ErrorCase{"PackLongTitle",
                  {"pack", "text.txt", "-o", "out", "--title", kLongTitle},
                  {"--title", "81", "80"}},
        ErrorCase{"PackMissingNotice",
                  {"pack", "text.txt", "-o", "out", "--notice", "gone.txt"},
                  {"gone.txt"}},
        ErrorCase{"PackTooLargeImage",
                  {"pack", "big.txt", "--image", "-o", "out"},
                  {"big.txt", "70006", "59544"}},
        ErrorCase{"PackTooLargeExecutable",
                  {"pack", "big.txt", "-o", "out"},
                  {"big.txt", "70006", "59544"}},
        ErrorCase{"PackUnwritableOutput", {"pack", "text.txt", "-o", "nodir/out"}, {"nodir/out"}}),
    CaseName());

// The html command and pack --html: what they refuse depends on whether this
// build has the web page's viewer.
const ErrorCase kHtmlErrorCases[] = {
    ErrorCase{"PackImageAndHtml",
              {"pack", "text.txt", "--image", "--html", "-o", "out"},
              {"--image", "--html"}},
    ErrorCase{"HtmlNoOutput", {"html", "good.img"}, {"-o"}},
    ErrorCase{"HtmlNoImage", {"html", "-o", "page.html"}, {"IMAGE"}},
#ifdef FOLIANT_WEB_VIEWER
    ErrorCase{"HtmlMissingImage", {"html", "missing.img", "-o", "page.html"}, {"missing.img"}},
    ErrorCase{"HtmlNotAnImage", {"html", "text.txt", "-o", "page.html"}, {"text.txt"}},
    ErrorCase{"HtmlBadImage", {"html", "badtable.img", "-o", "page.html"}, {"badtable.img"}},
    ErrorCase{"HtmlUnwritableOutput",
              {"html", "good.img", "-o", "nodir/page.html"},
              {"nodir/page.html"}},
    ErrorCase{"HtmlOverItsImage", {"html", "good.img", "-o", "good.img"}, {"good.img"}},
    ErrorCase{"PackHtmlTooLarge", {"pack", "big.txt", "--html", "-o", "out"}, {"big.txt"}},
#else
    ErrorCase{"HtmlWithoutWebViewer", {"html", "good.img", "-o", "page.html"}, {"web viewer"}},
    ErrorCase{"PackHtmlWithoutWebViewer",
              {"pack", "text.txt", "--html", "-o", "page.html"},
              {"web viewer"}},
#endif
};

// A second instantiation of the same suite, kept apart from the first by its prefix. The first
// three rows hold in both builds, the rest depend on FOLIANT_WEB_VIEWER.
INSTANTIATE_TEST_SUITE_P(Html,
                         CliErrorTest,
                         ::testing::ValuesIn(kHtmlErrorCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(CliTest, PackRefusesTooLargeStandardInputByName) {
  const Outcome outcome = Run({"pack", "-", "--image", "-o", "out"}, std::string(60000, 'x'));
  EXPECT_EQ(outcome.status, 2);
  // With a dash as the argument there is no file name to report, so the message has to say
  // "standard input" instead.
  EXPECT_NE(outcome.err.find("standard input"), std::string::npos) << outcome.err;
  EXPECT_FALSE(fs::exists(Path("out")));
}

// A packed executable is this program with the document bound to it: it
// reads no argument, and with its output not on a terminal it writes the
// document's text.
TEST_F(CliTest, PackedExecutableShowsItsDocument) {
  Write("doc.txt", "First line\nSecond line\n");
  const Outcome packed = Run({"pack", "doc.txt", "-o", "manual", "--title", "Manual"});
  ASSERT_EQ(packed.status, 0) << packed.err;
  EXPECT_EQ(packed.err, "");
  // Only the read, write and execute bits are compared, and they must be 0755: everyone may run
  // the result, only the owner may change it.
  EXPECT_EQ(fs::status(Path("manual")).permissions() & fs::perms::all,
            fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                fs::perms::others_read | fs::perms::others_exec);
  // No argument, an option and a complete pack command have to give the same output. The last
  // would create y if the bound program still obeyed commands, which the check after the loop
  // rules out.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"pack", "x", "-o", "y"}}) {
    // The third argument of Run names the program to start, here the packed file instead of
    // foliant itself.
    const Outcome shown = Run(arguments, "", Path("manual").string());
    EXPECT_EQ(shown.status, 0) << shown.err;
    EXPECT_EQ(shown.out, "First line\nSecond line\n");
    EXPECT_EQ(shown.err, "");
  }
  EXPECT_FALSE(fs::exists(Path("y")));
}

// Off a terminal the viewer writes the document's text instead of showing it.
TEST_F(CliTest, ViewAndTheGuideWriteTheTextOffATerminal) {
  PackImage("one\ntwo\n", "doc.img");
  const Outcome view = Run({"view", "doc.img"});
  EXPECT_EQ(view.status, 0) << view.err;
  EXPECT_EQ(view.out, "one\ntwo\n");
  EXPECT_EQ(view.err, "");

  // Without arguments the program writes its guide. Only that there is some text is checked, so
  // the guide can be reworded without touching this test.
  const Outcome guide = Run({});
  EXPECT_EQ(guide.status, 0) << guide.err;
  EXPECT_EQ(guide.err, "");
  EXPECT_FALSE(guide.out.empty());
}

// Output that cannot be written (a full disk, a closed standard output) is
// reported in one line and the status is not 0. /dev/full is only written
// through the shell's redirection.
TEST_F(CliTest, WriteErrorsOnStandardOutputAreReported) {
  PackImage("one\ntwo\n", "doc.img");
  // ">&-" makes the shell start the program with standard output closed, which works on any POSIX
  // system. /dev/full, where every write fails for lack of space, is added only where it exists
  // and can be written.
  std::vector<std::string> outputs = {">&-"};
  if (access("/dev/full", W_OK) == 0) {
    outputs.push_back(">/dev/full");
  }
  // The empty string runs the program without arguments, which covers the guide.
  const std::vector<std::string> commands = {"view doc.img", "shot doc.img", "", "--help",
                                             "--version"};
  for (const std::string& output : outputs) {
    for (const std::string& command : commands) {
      // Adds the command and the redirection to each failure message; the checks in the loop would
      // otherwise look alike for every combination.
      SCOPED_TRACE("foliant " + command + " " + output);
      // The cd lets doc.img and errors be relative names, and the quotes keep paths with spaces
      // whole. Standard error goes to a file because standard output is the stream being broken.
      const std::string line = "cd '" + dir_.string() + "' && '" + FOLIANT_BINARY + "' " + command +
                               " < /dev/null 2> errors " + output;
      const int status = std::system(line.c_str());
      // std::system returns a wait status, and WEXITSTATUS has a meaning only for a process that
      // exited normally.
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_NE(WEXITSTATUS(status), 0);
      const std::string errors = ReadAll(Path("errors"));
      EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
      EXPECT_EQ(errors.rfind("foliant: standard output: ", 0), 0u) << errors;
    }
  }
}

#ifdef FOLIANT_WEB_VIEWER
// A document's page holds the image file and the title, names nothing to
// fetch, and is the same made from the text, from the image or from a bound
// executable.
TEST_F(CliTest, HtmlWritesOneSelfContainedPage) {
  Write("doc.txt", "First line\n~4Ered\n");
  // The three commands must give the same title, because it is part of the page. Its angle
  // brackets also test that a title is escaped in HTML.
  ASSERT_EQ(Run({"pack", "doc.txt", "--image", "-o", "doc.img", "--title", "A <Title>"}).status, 0);
  ASSERT_EQ(Run({"pack", "doc.txt", "-o", "doc.exe", "--title", "A <Title>"}).status, 0);
  const Outcome from_text =
      Run({"pack", "doc.txt", "--html", "-o", "text.html", "--title", "A <Title>"});
  EXPECT_EQ(from_text.status, 0) << from_text.err;
  EXPECT_EQ(from_text.err, "");
  const Outcome from_image = Run({"html", "doc.img", "-o", "image.html"});
  EXPECT_EQ(from_image.status, 0) << from_image.err;
  const Outcome from_executable = Run({"html", "doc.exe", "-o", "exe.html"});
  EXPECT_EQ(from_executable.status, 0) << from_executable.err;

  const std::string page = Read("image.html");
  // Equality with one page is enough for the checks below to cover all three sources.
  EXPECT_EQ(Read("text.html"), page);
  EXPECT_EQ(Read("exe.html"), page);
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("<title>A &lt;Title&gt;</title>"), std::string::npos);
  const std::string image = Read("doc.img");
  // The surrounding brackets require the encoded image to be the entire text of an element, with
  // nothing before, after or inside it, such as line breaks.
  EXPECT_NE(page.find(">" + Base64Of(image) + "<"), std::string::npos);
  EXPECT_EQ(page.find("@@"), std::string::npos);
  // These searches cover the whole page, the image data included. Base64 has no colon and no @, so
  // the data cannot cause a false match here or in the check above.
  EXPECT_EQ(page.find("http:"), std::string::npos);
  EXPECT_EQ(page.find("https:"), std::string::npos);
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_GT(CodePoints(page), 0);  // well-formed UTF-8
  // A ceiling on the size of the page for this tiny document, so nearly all of it is the viewer.
  // Growth past 400,000 bytes fails the test and has to be a deliberate change.
  EXPECT_LT(page.size(), 400'000u);
}
#endif

}  // namespace
}  // namespace foliant::testing
