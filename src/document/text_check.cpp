/*
 * Walks a document line by line, token by token, and gathers findings on what the viewer will do
 * with it. CheckDocument and LiteralAdvice each build a Checker and call Run, which calls
 * CheckLine for the lines in order and then uses what those calls left in the members: the tally
 * of tildes that read as text becomes the advice, and the label uses go to CheckLabels, which can
 * judge a label only once the whole document is read. SizeNote and NearlyFull stand apart and work
 * from sizes alone.
 */
#include "document/text_check.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cp437/cp437.h"
#include "document/image_layout.h"
#include "document/text_syntax.h"

namespace foliant::document {

namespace {

constexpr uint32_t kMostQuoted = 40;
constexpr int kLabels = 10;
constexpr const char* kLiteralTildeSlash = "write ~~/ for a tilde and a slash";

using LinesPerLabel = std::array<std::vector<int>, kLabels>;

// Line numbers, counted from 1, filed under labels 0-9. A line that marks a label twice stands
// twice in `defined`, so that list counts marks rather than lines. The two lists of named keys
// stay apart because CheckLabels uses the second only under a condition.
struct LabelUses {
  LinesPerLabel defined;        // ~#d, as the label jump finds it
  LinesPerLabel jumped;         // ~/d
  LinesPerLabel named_in_bars;  // F keys named in a title or status escape's text
  LinesPerLabel named_in_text;  // F keys named in the text shown
};

bool IsDigit(uint8_t byte) {
  return byte >= '0' && byte <= '9';
}

// What follows "~/" and a letter in a path: "~/Documents", "~/.bashrc", "~/bin/x".
bool IsPathByte(uint8_t byte) {
  // Capitals are left out, so "~/QUIT" is no path by its 'U', while "~/Documents" is one by its
  // 'o'.
  return (byte >= 'a' && byte <= 'z') || IsDigit(byte) || byte == '.' || byte == '_' ||
         byte == '-' || byte == '/';
}

bool IsWordByte(uint8_t byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || IsDigit(byte);
}

// Text of the document as a report quotes it: the glyphs the viewer shows.
std::string QuotedText(const DocumentImage& document, uint32_t begin, uint32_t end) {
  // Cuts after kMostQuoted bytes: a range of 40 is quoted whole, one of 41 gives its first 40 and
  // the dots.
  std::string out;
  for (uint32_t at = begin; at < end && at < begin + kMostQuoted; ++at) {
    cp437::AppendCp437AsUtf8(out, document.TextByte(at));
  }
  if (end > begin + kMostQuoted) {
    out += "...";
  }
  return out;
}

// From a position to the next space or the end of its line.
uint32_t WordEnd(const DocumentImage& document, uint32_t position) {
  // Nothing but these four bytes ends the loop, so it counts on a line end following each position
  // it is given.
  for (;; ++position) {
    const uint8_t byte = document.TextByte(position);
    if (byte == ' ' || byte == kCarriageReturn || byte == kLineFeed || byte == 0x09) {
      return position;
    }
  }
}

std::string KeyName(int label) {
  return "F" + std::to_string(label == 0 ? 10 : label);
}

// The F keys a text names ("F3", "F10", a range "F1-F9"), as the labels they
// jump to: F1-F9 to labels 1-9, F10 to label 0.
void NoteFunctionKeys(std::string_view text, int line, LinesPerLabel& into) {
  // Gives the key number 1-10 that starts at `at` and sets `end` just past it, or gives 0 and
  // leaves `end` alone. A letter or digit on either side rejects the match, so "PDF1" and "F1x"
  // name no key. At most two digits are read: "F11" is out of range, and "F100" fails because a
  // digit follows the two.
  auto key_at = [&](std::size_t at, std::size_t& end) -> int {
    if (at >= text.size() || text[at] != 'F' || (at > 0 && IsWordByte(text[at - 1]))) {
      return 0;
    }
    std::size_t digits = at + 1;
    int number = 0;
    while (digits < text.size() && IsDigit(text[digits]) && digits - at <= 2) {
      number = number * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == at + 1 || number < 1 || number > 10 ||
        (digits < text.size() && IsWordByte(text[digits]))) {
      return 0;
    }
    end = digits;
    return number;
  };
  for (std::size_t at = 0; at < text.size(); ++at) {
    std::size_t end = 0;
    const int first = key_at(at, end);
    if (first == 0) {
      continue;
    }
    int last = first;
    // The second key gets its own end, so a failed range leaves `end` after the first key. Only a
    // rising range counts: "F3-F1" notes F3, and the scan then meets F1 as a key of its own.
    std::size_t range_end = 0;
    if (end + 1 < text.size() && text[end] == '-') {
      if (const int upto = key_at(end + 1, range_end); upto > first) {
        last = upto;
        end = range_end;
      }
    }
    for (int key = first; key <= last; ++key) {
      // The remainder files F10 under label 0. Comparing with the last entry is enough to list a
      // line once, because lines are read in rising order.
      std::vector<int>& lines = into[static_cast<std::size_t>(key % kLabels)];
      if (lines.empty() || lines.back() != line) {
        lines.push_back(line);
      }
    }
    // The loop's own step then lands on `end`, the first byte not yet read.
    at = end - 1;
  }
}

Finding Warning(int line, std::string message) {
  return {Severity::kWarning, {line}, std::move(message)};
}

// Serves one document and one call of Run, which adds to the members and moves the findings out at
// the end. It keeps a reference, so the document must outlive it.
class Checker {
 public:
  Checker(const DocumentImage& document, Escapes escapes)
      : document_(document), escapes_(escapes) {}

  std::vector<Finding> Run() {
    for (int line = 0; line < document_.LineCount(); ++line) {
      CheckLine(line);
    }
    if (prose_tildes_ > 0) {
      advice_ = Finding{Severity::kNote, prose_lines_,
                        std::to_string(prose_tildes_) +
                            (prose_tildes_ == 1 ? " tilde looks" : " tildes look") +
                            " like text, not like an escape: --literal shows every tilde as "
                            "written"};
    }
    CheckLabels();
    std::stable_sort(findings_.begin(), findings_.end(), [](const Finding& a, const Finding& b) {
      return (a.lines.empty() ? 0 : a.lines.front()) < (b.lines.empty() ? 0 : b.lines.front());
    });
    return std::move(findings_);
  }

  // After Run: the advice to pack the text with --literal, when its tildes
  // look like text.
  const std::optional<Finding>& advice() const { return advice_; }

 private:
  void NoteProse(int number) {
    ++prose_tildes_;
    if (prose_lines_.empty() || prose_lines_.back() != number) {
      prose_lines_.push_back(number);
    }
  }

  // A number after a tilde ("~10ms", "~20%", "~100", "~15x") is read as a
  // colour; a word after the colour ("~10black") is the colour's own text.
  bool LooksLikeNumber(uint32_t tilde, uint32_t after) const {
    // `after` is the position just past the colour escape. Both colour digits must be decimal for
    // the escape to pass as a number, so "~1Fms" stays a colour.
    const uint8_t high = document_.TextByte(tilde + 1);
    const uint8_t low = document_.TextByte(tilde + 2);
    if (!IsDigit(high) || !IsDigit(low)) {
      return false;
    }
    const uint8_t next = document_.TextByte(after);
    if (IsDigit(next) || next == '%' || next == '.' || next == ',' || next == '+') {
      return true;
    }
    // A unit: one or two small letters, and no more ("ms", "s", "x").
    uint32_t letters = 0;
    // Counting stops at three letters, which already rule out a unit: "~10ms" has two and passes,
    // "~10red" has three and is coloured text. A capital or a digit straight after the letters
    // rules it out too, as in "~15xA".
    while (letters < 3 && document_.TextByte(after + letters) >= 'a' &&
           document_.TextByte(after + letters) <= 'z') {
      ++letters;
    }
    return letters >= 1 && letters <= 2 && !IsWordByte(document_.TextByte(after + letters));
  }

  // An escape written as a quotation in prose: "`~/X`", "'~/Q'".
  bool InQuotes(int line, uint32_t tilde, uint32_t after) const {
    const auto quote = [](uint8_t byte) { return byte == '`' || byte == '\'' || byte == '"'; };
    // A quote on one side is enough. The byte before the tilde is read only when it belongs to the
    // same line, so a quote that ends something earlier cannot count.
    return (tilde > document_.LineStart(line) && quote(document_.TextByte(tilde - 1))) ||
           quote(document_.TextByte(after));
  }

  void CheckLine(int line) {
    // The document counts lines from 0, the findings from 1.
    const int number = line + 1;
    std::string shown;
    uint32_t position = document_.LineStart(line);
    for (;;) {
      const uint32_t tilde = position;
      // ReadToken moves `position` past what it read, so `tilde` keeps the token's first byte. It
      // is where a tilde stands only when the token is an escape.
      const Token token = ReadToken(document_, position);
      if (token.kind == TokenKind::kLineEnd) {
        break;
      }
      switch (token.kind) {
        case TokenKind::kShow:
          // Gathering only the shown bytes lets NoteFunctionKeys see key names as a reader does:
          // "F~0A3" shows as "F3", though a colour escape splits it in the source.
          shown.push_back(static_cast<char>(token.byte));
          break;
        case TokenKind::kDropped:
          NoteProse(number);
          findings_.push_back(Warning(
              number, "'" + QuotedText(document_, tilde, tilde + 2) + "' shows as '" +
                          QuotedText(document_, tilde + 1, tilde + 2) +
                          "': the viewer drops a tilde before a brace or a single hexadecimal "
                          "digit (write ~~ for a tilde)"));
          break;
        case TokenKind::kLabel:
          // Only the digits 0-9 have a key or a jump that leads to them. Digit labels need nothing
          // here, as they are collected after the loop.
          if (!IsDigit(token.byte)) {
            findings_.push_back(Warning(
                number, "'" + QuotedText(document_, tilde, position) +
                            "' is a label no key can jump to (only 0-9), and the viewer hides it"));
          }
          break;
        case TokenKind::kCommand: {
          // CheckCommand takes `position` by reference and hands it to the operand reader, so it
          // has to run before InQuotes, which looks at the byte after the whole escape. A quoted
          // escape still acts in the viewer, so any finding on it stands and the tally grows as
          // well.
          const bool reads_as_text =
              CheckCommand(number, token.byte, tilde, LooksLikePath(line, tilde), position);
          if (reads_as_text || InQuotes(line, tilde, position)) {
            NoteProse(number);
          }
          break;
        }
        case TokenKind::kColour:
          // For "~10ms" the report quotes the whole word and names "~10" as the colour. Escapes
          // made by a renderer are exempt, since a colour it puts before text such as "5%" is
          // meant as one.
          if (escapes_ == Escapes::kWritten && LooksLikeNumber(tilde, position)) {
            NoteProse(number);
            findings_.push_back(
                Warning(number, "'" + QuotedText(document_, tilde, WordEnd(document_, tilde)) +
                                    "' looks like a number, but the viewer reads ~" +
                                    QuotedText(document_, tilde + 1, tilde + 3) +
                                    " as a colour and shows what follows; write ~~ for a tilde"));
          }
          break;
        case TokenKind::kLineEnd:
          break;
      }
    }
    NoteFunctionKeys(shown, number, uses_.named_in_text);
    // A second pass from the line's start: definitions come from NextLabelMark and not from the
    // kLabel tokens above, so that `defined` holds what the label jump would find. Marks other
    // than digits are skipped, as they would index outside the ten slots.
    uint32_t scan = document_.LineStart(line);
    while (const std::optional<LabelMark> mark = NextLabelMark(document_, scan)) {
      if (IsDigit(mark->character)) {
        uses_.defined[mark->character - '0'].push_back(number);
      }
    }
  }

  // "~/Documents" and "~/.bashrc" begin a word and go on as a path; an
  // escape in a word ("x~/Ohidden~/N") does not.
  bool LooksLikePath(int line, uint32_t tilde) const {
    if (tilde > document_.LineStart(line) && IsWordByte(document_.TextByte(tilde - 1))) {
      return false;
    }
    const uint32_t end = WordEnd(document_, tilde);
    // The scan starts after "~/" and its letter. A further tilde before the word ends means
    // escapes around text, as in "~/Ohidden~/N", and not a path.
    for (uint32_t at = tilde + 3; at < end; ++at) {
      if (document_.TextByte(at) == kTilde) {
        return false;
      }
    }
    return IsPathByte(document_.TextByte(tilde + 3));
  }

  // `tilde` is where the escape starts, `position` just after its letter.
  // Whether the escape reads as text rather than as the command it is.
  bool CheckCommand(int number,
                    uint8_t letter,
                    uint32_t tilde,
                    bool path_like,
                    uint32_t& position) {
    // The operand is read before any of the returns below, so that `position` is moved on
    // whichever way the escape is judged. The tests then go from escapes that do nothing to ones
    // that work: no letter, unknown letter, path, known command.
    const EscapeLetter* row = FindEscapeLetter(letter);
    const std::optional<TextRange> operand = ReadEscapeOperand(document_, letter, position);
    const std::string word = "'" + QuotedText(document_, tilde, WordEnd(document_, tilde)) + "'";
    // The line end itself was read as the letter. This test precedes the one for unknown letters,
    // whose message would quote the CR or LF as if the author had typed it.
    if (letter == kCarriageReturn || letter == kLineFeed) {
      findings_.push_back(Warning(number, "'~/' at the end of a line shows nothing (" +
                                              std::string(kLiteralTildeSlash) + ")"));
      return true;
    }
    if (row == nullptr) {
      findings_.push_back(
          Warning(number, word + " holds '~/" + QuotedText(document_, tilde + 2, tilde + 3) +
                              "', which the viewer reads as a command escape that does nothing and "
                              "does not show; " +
                              kLiteralTildeSlash));
      return true;
    }
    // A letter that takes a braced operand is not called a path, even when its braces are absent,
    // and neither is an escape that has its operand; both go on to the switch.
    if (!operand && row->operand != EscapeOperand::kBraced && path_like) {
      findings_.push_back(Warning(number, word + " looks like a path, but the viewer reads ~/" +
                                              std::string(1, static_cast<char>(letter)) +
                                              ", which " + row->effect + "; " +
                                              kLiteralTildeSlash));
      return true;
    }
    switch (row->command) {
      case EscapeCommand::kRun:
        // Every such escape is reported, also one that works as written, so that the author learns
        // which commands the document runs.
        findings_.push_back(Warning(
            number, operand ? "runs the command '" +
                                  QuotedText(document_, operand->begin, operand->end) + "' (~/X)"
                            : "'~/X' without a braced command runs nothing and goes to the top"));
        break;
      case EscapeCommand::kLabelJump:
        // The index is good only while the table gives this command to the letters '0' to '9'
        // alone.
        uses_.jumped[letter - '0'].push_back(number);
        break;
      case EscapeCommand::kTitle:
      case EscapeCommand::kStatus:
        if (operand) {
          // The operand's bytes are taken as they stand, without reading tokens. Keys found here
          // count in CheckLabels even when the document defines no label.
          std::string text;
          for (uint32_t at = operand->begin; at < operand->end; ++at) {
            text.push_back(static_cast<char>(document_.TextByte(at)));
          }
          NoteFunctionKeys(text, number, uses_.named_in_bars);
        }
        break;
      default:
        break;
    }
    return false;
  }

  // Keys named in the shown text count as offers of a label only in a
  // document that has labels: elsewhere they may well name another
  // program's keys.
  void CheckLabels() {
    std::vector<int> unanswered;
    std::vector<int> unanswered_lines;
    // Needs the label marks of the whole document, so CheckLine must have seen the last line.
    const bool has_labels =
        std::any_of(uses_.defined.begin(), uses_.defined.end(),
                    [](const std::vector<int>& lines) { return !lines.empty(); });
    for (int label = 0; label < kLabels; ++label) {
      const std::string digit(1, static_cast<char>('0' + label));
      const std::vector<int>& defined = uses_.defined[label];
      if (defined.size() > 1) {
        findings_.push_back({Severity::kWarning, defined,
                             "label " + digit + " is defined " + std::to_string(defined.size()) +
                                 " times: " + KeyName(label) + " and ~/" + digit +
                                 " go to the next one after the top line"});
      }
      if (!defined.empty()) {
        continue;
      }
      if (const std::vector<int>& jumped = uses_.jumped[label]; !jumped.empty()) {
        findings_.push_back({Severity::kWarning, jumped,
                             "~/" + digit + " jumps to label " + digit +
                                 ", which no line defines (~#" + digit + ")"});
      }
      // A copy, because lines from the shown text may be added to it and uses_ is to stay as
      // collected.
      std::vector<int> named = uses_.named_in_bars[label];
      if (has_labels) {
        named.insert(named.end(), uses_.named_in_text[label].begin(),
                     uses_.named_in_text[label].end());
      }
      if (!named.empty()) {
        unanswered.push_back(label);
        unanswered_lines.insert(unanswered_lines.end(), named.begin(), named.end());
      }
    }
    if (!unanswered.empty()) {
      std::sort(unanswered_lines.begin(), unanswered_lines.end());
      unanswered_lines.erase(std::unique(unanswered_lines.begin(), unanswered_lines.end()),
                             unanswered_lines.end());
      findings_.push_back({Severity::kWarning, unanswered_lines, UnansweredKeys(unanswered)});
    }
  }

  // One warning for every F key named without its label: "F4 is named, but
  // no line defines label 4 (~#4), so F4 does nothing", or for several
  // "F1-F3 and F10 are named, but no line defines their labels (~#1-~#3,
  // ~#0), so they do nothing".
  static std::string UnansweredKeys(const std::vector<int>& labels) {
    if (labels.size() == 1) {
      const std::string digit(1, static_cast<char>('0' + labels[0]));
      return KeyName(labels[0]) + " is named, but no line defines label " + digit + " (~#" + digit +
             "), so " + KeyName(labels[0]) + " does nothing";
    }
    // In the order of the keys, F1 to F10, in runs.
    std::vector<int> keys;
    // Label 0 becomes 10 so that F10 sorts after F9 and can join its run: labels 0, 8 and 9 become
    // keys 8, 9, 10 and the single run 8-10.
    for (const int label : labels) {
      keys.push_back(label == 0 ? 10 : label);
    }
    std::sort(keys.begin(), keys.end());
    std::vector<std::pair<int, int>> runs;
    for (const int key : keys) {
      // A key one above the end of the last run extends it; any other starts a run of its own.
      // This needs the keys sorted and without repeats.
      if (!runs.empty() && runs.back().second + 1 == key) {
        runs.back().second = key;
      } else {
        runs.emplace_back(key, key);
      }
    }
    std::string names;
    std::string marks;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const auto [first, last] = runs[i];
      const auto mark = [](int key) { return "~#" + std::to_string(key % kLabels); };
      // The remainder turns key 10 back into label 0, which KeyName and the mark expect: the run
      // 8-10 reads "F8-F10" and "~#8-~#0". Only the last of several names is joined with "and";
      // the marks keep commas throughout.
      names += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + KeyName(first % kLabels);
      marks += (i == 0 ? "" : ", ") + mark(first);
      if (last > first) {
        names += "-" + KeyName(last % kLabels);
        marks += "-" + mark(last);
      }
    }
    return names + " are named, but no line defines their labels (" + marks +
           "), so they do nothing";
  }

  const DocumentImage& document_;
  Escapes escapes_;
  LabelUses uses_;
  std::vector<Finding> findings_;
  std::optional<Finding> advice_;
  std::vector<int> prose_lines_;  // lines with tildes that read as text, not as escapes
  int prose_tildes_ = 0;
};

uint32_t BytesTaken(const DocumentImage& document) {
  // Each entry of the line table counts as two bytes: 1000 bytes of text with 50 entries take
  // 1100.
  return document.TextLength() + 2u * static_cast<uint32_t>(document.EntryCount());
}

}  // namespace

std::vector<Finding> CheckDocument(const DocumentImage& document, Escapes escapes) {
  return Checker(document, escapes).Run();
}

std::optional<Finding> LiteralAdvice(const DocumentImage& document) {
  // Written escapes are assumed, so numbers such as "~10ms" count too. The advice exists only
  // after Run, whose findings are not wanted here.
  Checker checker(document, Escapes::kWritten);
  (void)checker.Run();
  return checker.advice();
}

Finding SizeNote(const DocumentImage& document) {
  // The percentage is cut, not rounded, so a document just short of full shows as 99%.
  const uint32_t taken = BytesTaken(document);
  return {Severity::kNote,
          {},
          "the text and its line table take " + std::to_string(taken) + " of the " +
              std::to_string(kRoomForDocument) + " bytes a document can hold (" +
              std::to_string(taken * 100 / kRoomForDocument) + "%)"};
}

bool NearlyFull(const DocumentImage& document) {
  // Multiplying both sides avoids a division that would drop a remainder: with room for 1000
  // bytes, 900 is nearly full and 899 is not.
  return BytesTaken(document) * 10 >= kRoomForDocument * 9;
}

}  // namespace foliant::document
