#include "document/text_wrap.h"

#include <algorithm>
#include <string>

#include "document/text_syntax.h"

namespace foliant::document {

namespace {

constexpr int kCodeIndent = 4;     // an indented line of its own is code
constexpr int kSpacesInTable = 3;  // a run this long between words lines up columns
constexpr int kRuleLength = 3;

// A piece of a line as the viewer reads it: one byte shown, or an escape
// (with whatever it consumes), which takes no column.
struct Unit {
  uint32_t begin;
  uint32_t end;
  TokenKind kind;
  uint8_t byte;  // the byte shown, for kShow
  bool shown() const { return kind == TokenKind::kShow; }
  bool space() const { return shown() && byte == ' '; }
};

struct Marker {
  int indent = 0;       // the columns before the marker
  int text_column = 0;  // where the item's text begins
};

enum class LineKind : uint8_t { kBlank, kProse, kItem, kKept };

struct Line {
  std::span<const uint8_t> bytes;  // without its line end
  int number = 0;                  // from 1
  std::vector<Unit> units;
  int columns = 0;
  int indent = 0;
  LineKind kind = LineKind::kProse;
  Marker marker;  // for kItem
};

std::vector<Unit> UnitsOf(std::span<const uint8_t> bytes) {
  const TextBytes text(bytes);
  std::vector<Unit> units;
  uint32_t position = 0;
  while (position < text.size()) {
    const uint32_t begin = position;
    const Token token = ReadPiece(text, position);
    if (token.kind == TokenKind::kLineEnd) {  // a lone CR: the viewer shows no more
      units.push_back({begin, text.size(), TokenKind::kLineEnd, 0});
      break;
    }
    units.push_back({begin, std::min(position, text.size()), token.kind, token.byte});
  }
  return units;
}

bool IsBullet(uint8_t byte) {
  // -, *, +, and the PC's bullets: 07h, F9h, FAh, FEh, and the pointer 10h
  return byte == '-' || byte == '*' || byte == '+' || byte == 0x07 || byte == 0xF9 ||
         byte == 0xFA || byte == 0xFE || byte == 0x10;
}

// "- ", "* ", "1. ", "12) " after the indentation, and the spaces after it.
std::optional<Marker> ListMarker(const std::string& shown, int indent) {
  std::size_t at = static_cast<std::size_t>(indent);
  if (at < shown.size() && IsBullet(static_cast<uint8_t>(shown[at]))) {
    ++at;
  } else {
    const std::size_t digits = at;
    while (at < shown.size() && at - digits < 3 && shown[at] >= '0' && shown[at] <= '9') {
      ++at;
    }
    if (at == digits || at >= shown.size() || (shown[at] != '.' && shown[at] != ')')) {
      return std::nullopt;
    }
    ++at;
  }
  if (at >= shown.size() || shown[at] != ' ') {
    return std::nullopt;
  }
  while (at < shown.size() && shown[at] == ' ') {
    ++at;
  }
  if (at >= shown.size()) {
    return std::nullopt;
  }
  return Marker{indent, static_cast<int>(at)};
}

// Whether a line was laid out by hand, so that reflowing it would break it.
bool LaidOutByHand(const Line& line, const std::string& shown) {
  if (std::any_of(line.units.begin(), line.units.end(), [](const Unit& unit) {
        return unit.kind == TokenKind::kLabel || unit.kind == TokenKind::kLineEnd;
      })) {
    return true;  // a label's place is where its jump shows the line from
  }
  if (shown.find_first_not_of(' ') == std::string::npos) {
    return true;  // escapes alone
  }
  int bars = 0;
  int run = 0;
  bool rule = true;
  int rule_marks = 0;
  for (std::size_t at = static_cast<std::size_t>(line.indent); at < shown.size(); ++at) {
    const auto byte = static_cast<uint8_t>(shown[at]);
    if ((byte >= 0xB0 && byte <= 0xDF) || byte == kTab) {
      return true;  // box drawing, blocks, tabs
    }
    bars += byte == '|' ? 1 : 0;
    run = byte == ' ' ? run + 1 : 0;
    if (run >= kSpacesInTable && shown.find_first_not_of(' ', at) != std::string::npos) {
      return true;  // columns lined up
    }
    if (byte != ' ') {
      const bool mark =
          std::string_view("-=_*~#+.").find(static_cast<char>(byte)) != std::string_view::npos;
      rule = rule && mark;
      rule_marks += mark ? 1 : 0;
    }
  }
  return bars >= 2 || (rule && rule_marks >= kRuleLength);
}

Line ReadLine(std::span<const uint8_t> bytes, int number) {
  Line line;
  line.bytes = bytes;
  line.number = number;
  line.units = UnitsOf(bytes);
  std::string shown;
  for (const Unit& unit : line.units) {
    if (unit.shown()) {
      shown.push_back(static_cast<char>(unit.byte));
    }
  }
  line.columns = static_cast<int>(shown.size());
  line.indent = static_cast<int>(std::min(shown.find_first_not_of(' '), shown.size()));
  if (line.units.empty() || (line.indent == line.columns && line.units.size() == shown.size())) {
    line.kind = LineKind::kBlank;
  } else if (LaidOutByHand(line, shown)) {
    line.kind = LineKind::kKept;
  } else if (const std::optional<Marker> marker = ListMarker(shown, line.indent)) {
    line.kind = LineKind::kItem;
    line.marker = *marker;
  }
  return line;
}

// A word: its bytes (escapes among them) and the columns it takes.
struct Word {
  std::vector<uint8_t> bytes;
  int columns = 0;
  int line = 0;
};

class Wrapper {
 public:
  explicit Wrapper(int width) : width_(width) {}

  void Add(const Line& line) {
    if (!paragraph_.empty() && !Continues(line)) {
      Flush();
    }
    if (line.kind == LineKind::kProse || line.kind == LineKind::kItem) {
      paragraph_.push_back(&line);
      return;
    }
    Emit(line.bytes, line.number);
  }

  WrappedText Finish() {
    Flush();
    return std::move(out_);
  }

 private:
  bool Continues(const Line& line) const {
    const Line& first = *paragraph_.front();
    const Line& last = *paragraph_.back();
    if (line.kind != LineKind::kProse || last.columns * 2 < width_ ||
        last.columns * 2 > width_ * 3) {
      return false;  // a short line ends its paragraph, and so does one of a paragraph's own
    }
    if (first.kind == LineKind::kItem) {
      return line.indent > first.marker.indent &&
             (paragraph_.size() == 1 || line.indent == paragraph_[1]->indent);
    }
    return paragraph_.size() == 1 || line.indent == paragraph_[1]->indent;
  }

  void Flush() {
    if (paragraph_.empty()) {
      return;
    }
    const bool wide = std::any_of(paragraph_.begin(), paragraph_.end(),
                                  [this](const Line* line) { return line->columns > width_; });
    // Indented lines of their own are code, unless only the first line is
    // indented, as a paragraph's first line may be.
    const Line& first = *paragraph_.front();
    const bool code = first.kind == LineKind::kProse && first.indent >= kCodeIndent &&
                      (paragraph_.size() == 1 || paragraph_[1]->indent >= kCodeIndent);
    if (!wide || code) {
      for (const Line* line : paragraph_) {
        Emit(line->bytes, line->number);
      }
    } else {
      Reflow();
    }
    paragraph_.clear();
  }

  void Reflow() {
    const Line& first = *paragraph_.front();
    const bool item = first.kind == LineKind::kItem;
    const int lead_columns = item ? first.marker.text_column : first.indent;
    const int hang = item                    ? first.marker.text_column
                     : paragraph_.size() > 1 ? paragraph_[1]->indent
                                             : first.indent;
    // The first line's lead (indentation and marker) as written.
    std::vector<uint8_t> lead;
    std::size_t unit = 0;
    for (int columns = 0; unit < first.units.size() && columns < lead_columns; ++unit) {
      const Unit& piece = first.units[unit];
      lead.insert(lead.end(), first.bytes.begin() + piece.begin, first.bytes.begin() + piece.end);
      columns += piece.shown() ? 1 : 0;
    }
    std::vector<Word> words;
    SplitWords(first, unit, words);
    for (std::size_t i = 1; i < paragraph_.size(); ++i) {
      SplitWords(*paragraph_[i], 0, words);
    }

    std::vector<uint8_t> current = lead;
    int columns = lead_columns;
    int source = first.number;
    bool empty = true;
    for (const Word& word : words) {
      if (!empty && columns + 1 + word.columns > width_) {
        Emit(current, source);
        current.assign(static_cast<std::size_t>(hang), ' ');
        columns = hang;
        empty = true;
      }
      if (empty) {
        source = word.line;
      } else {
        current.push_back(' ');
        ++columns;
      }
      current.insert(current.end(), word.bytes.begin(), word.bytes.end());
      columns += word.columns;
      empty = false;
    }
    if (!empty) {
      Emit(current, source);
    }
  }

  // The words of a line from one of its units on, its indentation dropped.
  static void SplitWords(const Line& line, std::size_t from, std::vector<Word>& words) {
    Word word;
    word.line = line.number;
    const auto finish = [&] {
      if (!word.bytes.empty()) {
        words.push_back(std::move(word));
      }
      word = Word{};
      word.line = line.number;
    };
    for (std::size_t i = from; i < line.units.size(); ++i) {
      const Unit& unit = line.units[i];
      if (unit.space()) {
        // An escape alone between spaces goes with the word after it.
        if (word.columns > 0) {
          finish();
        }
        continue;
      }
      word.bytes.insert(word.bytes.end(), line.bytes.begin() + unit.begin,
                        line.bytes.begin() + unit.end);
      word.columns += unit.shown() ? 1 : 0;
    }
    if (word.columns == 0 && !word.bytes.empty() && !words.empty()) {
      // Escapes at the end of a line stay with the word before them.
      words.back().bytes.insert(words.back().bytes.end(), word.bytes.begin(), word.bytes.end());
      return;
    }
    finish();
  }

  void Emit(std::span<const uint8_t> bytes, int source) {
    out_.bytes.insert(out_.bytes.end(), bytes.begin(), bytes.end());
    out_.bytes.push_back(kCarriageReturn);
    out_.bytes.push_back(kLineFeed);
    out_.source_lines.push_back(source);
  }

  int width_;
  std::vector<const Line*> paragraph_;
  WrappedText out_;
};

}  // namespace

WrappedText WrapText(std::span<const uint8_t> text, int width) {
  std::vector<Line> lines;
  std::size_t start = 0;
  int number = 1;
  while (start < text.size()) {
    std::size_t end = start;
    while (end < text.size() && text[end] != kLineFeed) {
      ++end;
    }
    std::size_t content_end = end;
    if (end < text.size() && content_end > start && text[content_end - 1] == kCarriageReturn) {
      --content_end;
    }
    lines.push_back(ReadLine(text.subspan(start, content_end - start), number++));
    start = end + 1;
  }
  Wrapper wrapper(width);
  for (const Line& line : lines) {
    wrapper.Add(line);
  }
  return wrapper.Finish();
}

}  // namespace foliant::document
