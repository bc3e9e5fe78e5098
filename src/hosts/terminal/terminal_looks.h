// The looks a cell can have on a terminal: the painter's table of them.
//
// A cell's look is its glyph and an index into the table of the renditions
// the terminal shows it in. Two cells with equal looks show alike, whatever
// their attribute bytes, so the painter compares looks, never cells: a
// hidden character is a blank in the terminal's default look, and a blank (a
// space neither reversed nor underlined) has the look of its background
// alone, so that any rendition with that background writes or erases it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

// What a cell shows: its glyph and its look, an index into the table (0 is
// the terminal's default). A look fills its four bytes (a glyph is at most
// U+10FFFF, and there are fewer than 2048 looks), so that rows of looks
// compare and copy as bytes, 320 of them a row, which the painter does for
// every row of every paint.
struct Look {
  char32_t glyph : 21 = U' ';
  uint32_t style : 11 = 0;
  [[gnu::always_inline]] friend bool operator==(const Look& a, const Look& b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  }
};
static_assert(sizeof(Look) == sizeof(uint32_t));

// Blanks have their background's look, and those looks come first in the
// table: one for the terminal's own background, then one for each colour.
inline constexpr uint32_t kBlankLooks = 257;
[[gnu::always_inline]] inline bool IsBlank(const Look& look) {
  return look.glyph == U' ' && look.style < kBlankLooks;
}

// A row of looks' text cells (those that are no blank) and, when it has few
// looks, how many text cells each has.
struct RowLooks {
  static constexpr std::size_t kTallied = 6;
  struct Tally {
    uint16_t look = 0;
    uint8_t count = 0;
  };
  std::size_t text_cells = 0;
  int looks = 0;  // entries in `tally`; -1 when the row has more looks than it holds
  std::array<Tally, kTallied> tally{};
  // The look of every blank (the others are text), when they share one.
  static constexpr int kNoBlank = -1;
  static constexpr int kMixedBlanks = -2;
  int blank_look = kNoBlank;
};

// The most frequent of some backgrounds (-1 for the terminal's own, else a
// colour), counted as they come; of two as frequent, the one met first.
class BackgroundTally {
 public:
  void Add(int value, int count) {
    for (std::size_t i = 0; i < size_; ++i) {
      if (counts_[i].value == value) {
        counts_[i].count += count;
        return;
      }
    }
    if (size_ < counts_.size()) {
      counts_[size_++] = Count{value, count};
    }
  }
  int Most(int none) const {
    int most = none;
    int best = 0;
    for (std::size_t i = 0; i < size_; ++i) {
      if (counts_[i].count > best) {
        best = counts_[i].count;
        most = counts_[i].value;
      }
    }
    return most;
  }

 private:
  struct Count {
    int value;
    int count;
  };
  std::array<Count, kBlankLooks> counts_;  // the first size_ of them
  std::size_t size_ = 0;
};

class LookTable {
 public:
  explicit LookTable(ColourDepth depth);

  // The look of a machine's cell.
  Look Of(platform::Cell cell) const;
  // A row of the machine's cells as looks, with its text cells and tally.
  RowLooks LookRow(const platform::Cell* cells, Look* looks) const;
  // The blank of a background (-1: the terminal's own).
  Look BlankOf(int background) const;
  // The rendition of a look's index, and how many there are.
  [[gnu::always_inline]] const TerminalStyle& Style(uint32_t look) const { return styles_[look]; }
  [[gnu::always_inline]] const TerminalStyle& Style(const Look& look) const {
    return styles_[look.style];
  }
  std::size_t size() const { return styles_.size(); }
  // Whether text written in `style` shows the look.
  [[gnu::always_inline]] bool Writes(const TerminalStyle& style, const Look& look) const {
    const TerminalStyle& wanted = Style(look);
    if (IsBlank(look)) {
      return style.background == wanted.background && !style.reverse && !style.underline;
    }
    return style == wanted;
  }
  // The background most of the blanks among some looks have (-1 when none).
  int MostBlankBackground(const Look* looks, std::size_t count) const;
  // Counts the blanks among some looks by their background.
  void CountBlankBackgrounds(const Look* looks, std::size_t count, BackgroundTally& tally) const;
  // What an attribute selects for the text that follows it (a hidden one:
  // the terminal's default).
  TerminalStyle StyleOfAttribute(uint8_t attribute) const;

 private:
  uint16_t Intern(const TerminalStyle& style);

  ColourDepth depth_;
  // The looks cells can have: each background's blank, each attribute's.
  std::vector<TerminalStyle> styles_;
  std::vector<uint32_t> attribute_keys_;  // the looks after the blanks, packed
  // Each attribute's looks: of its text (the glyph aside), of a space, and
  // whether that space is a blank; a hidden attribute's are the default blank.
  struct AttributeLooks {
    Look text;
    Look space;
    bool space_blank = true;
    bool hidden = false;
    uint32_t text_bits = 0;  // `text` as bits, to be joined with a glyph's
  };
  std::array<AttributeLooks, 256> attribute_looks_{};
  std::array<char32_t, 256> code_glyphs_{};      // each character code's glyph
  std::array<uint32_t, 256> code_glyph_bits_{};  // as the bits of a look in the style 0
  uint32_t space_bits_ = std::bit_cast<uint32_t>(Look{U' ', 0});
  std::array<uint16_t, kBlankLooks> background_blank_{};  // by background + 1
};

}  // namespace foliant::terminal
