#include "hosts/terminal/terminal_looks.h"

#include <algorithm>

#include "cp437/cp437.h"

namespace foliant::terminal {

namespace {

// The most frequent of the backgrounds (-1 for the terminal's own, else a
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

}  // namespace

// The blanks of every background first, the default look's (no background)
// at index 0; then each attribute's look once.
LookTable::LookTable(ColourDepth depth) : depth_(depth) {
  for (int background = -1; background < 256; ++background) {
    TerminalStyle blank;
    blank.background = background;
    background_blank_[static_cast<std::size_t>(background + 1)] =
        static_cast<uint16_t>(styles_.size());
    styles_.push_back(blank);
  }
  for (int code = 0; code < 256; ++code) {
    code_glyphs_[static_cast<std::size_t>(code)] = cp437::Cp437Glyph(static_cast<uint8_t>(code));
    code_glyph_bits_[static_cast<std::size_t>(code)] =
        std::bit_cast<uint32_t>(Look{code_glyphs_[static_cast<std::size_t>(code)], 0});
  }
  for (int attribute = 0; attribute < 256; ++attribute) {
    const TerminalStyle style = StyleOf(static_cast<uint8_t>(attribute), depth_);
    AttributeLooks& looks = attribute_looks_[static_cast<std::size_t>(attribute)];
    if (style.hidden) {
      looks = AttributeLooks{Look{}, Look{}, true, true};  // a blank in the default look
      continue;
    }
    const uint16_t text = Intern(style);
    const bool plain = !style.reverse && !style.underline;
    looks.text = Look{U' ', text};
    looks.space = Look{
        U' ', plain ? background_blank_[static_cast<std::size_t>(style.background + 1)] : text};
    looks.space_blank = plain;
    looks.hidden = false;
    looks.text_bits = std::bit_cast<uint32_t>(Look{0, text});
  }
}

// An attribute's look: one of the blanks, or one already met, or a new one.
uint16_t LookTable::Intern(const TerminalStyle& style) {
  TerminalStyle blank;
  blank.background = style.background;
  if (style == blank) {
    return background_blank_[static_cast<std::size_t>(style.background + 1)];
  }
  const uint32_t key =
      static_cast<uint32_t>(style.foreground + 1) |
      static_cast<uint32_t>(style.background + 1) << 9 | static_cast<uint32_t>(style.bold) << 18 |
      static_cast<uint32_t>(style.blink) << 19 | static_cast<uint32_t>(style.reverse) << 20 |
      static_cast<uint32_t>(style.underline) << 21;
  for (std::size_t i = 0; i < attribute_keys_.size(); ++i) {
    if (attribute_keys_[i] == key) {
      return static_cast<uint16_t>(background_blank_.size() + i);
    }
  }
  attribute_keys_.push_back(key);
  styles_.push_back(style);
  return static_cast<uint16_t>(styles_.size() - 1);
}

// Hidden cells are blanks in the default look, which is what a cleared
// terminal shows.
Look LookTable::Of(platform::Cell cell) const {
  const AttributeLooks& looks = attribute_looks_[cell.attribute];
  const char32_t glyph = code_glyphs_[cell.character];
  if (glyph == U' ' || looks.hidden) {
    return looks.space;
  }
  return Look{glyph, looks.text.style};
}

RowLooks LookTable::LookRow(const platform::Cell* cells, Look* looks) const {
  // The tally is kept in local variables while the looks are stored, which
  // the compiler cannot tell from them; the tables too, for the same reason.
  std::size_t text_cells = 0;
  int kinds = 0;  // entries in the tally; -1 when there are more looks than it holds
  std::array<RowLooks::Tally, RowLooks::kTallied> tally{};
  std::size_t last = 0;  // the entry of the last text cell's look, which the next most often has
  const AttributeLooks* attribute_looks = attribute_looks_.data();
  const uint32_t* glyph_bits = code_glyph_bits_.data();
  const uint32_t space = space_bits_;
  for (int column = 0; column < platform::kColumns; ++column) {
    const platform::Cell cell = cells[column];
    const AttributeLooks& of = attribute_looks[cell.attribute];
    const uint32_t glyph = glyph_bits[cell.character];
    uint16_t style = 0;
    if (glyph == space || of.hidden) {
      looks[column] = of.space;
      if (of.space_blank) {
        continue;
      }
      style = static_cast<uint16_t>(of.space.style);
    } else {
      style = static_cast<uint16_t>(of.text.style);
      looks[column] = std::bit_cast<Look>(glyph | of.text_bits);
    }
    ++text_cells;
    if (kinds < 0) {
      continue;
    }
    if (last < static_cast<std::size_t>(kinds) && tally[last].look == style) {
      ++tally[last].count;
      continue;
    }
    last = 0;
    while (last < static_cast<std::size_t>(kinds) && tally[last].look != style) {
      ++last;
    }
    if (last < static_cast<std::size_t>(kinds)) {
      ++tally[last].count;
    } else if (kinds < static_cast<int>(RowLooks::kTallied)) {
      tally[last] = {style, 1};
      ++kinds;
    } else {
      kinds = -1;  // counted from the row's looks
    }
  }
  RowLooks row;
  row.text_cells = text_cells;
  row.looks = kinds;
  row.tally = tally;
  return row;
}

Look LookTable::BlankOf(int background) const {
  return Look{U' ',
              background_blank_[static_cast<std::size_t>(std::clamp(background, -1, 255) + 1)]};
}

// Blanks of one look in a row, text between them or not, are counted at once.
int LookTable::MostBlankBackground(const Look* looks, std::size_t count) const {
  BackgroundTally backgrounds;
  int run_style = -1;
  int run = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const Look look = looks[i];
    if (!IsBlank(look)) {
      continue;
    }
    if (static_cast<int>(look.style) == run_style) {
      ++run;
      continue;
    }
    if (run > 0) {
      backgrounds.Add(styles_[static_cast<std::size_t>(run_style)].background, run);
    }
    run_style = static_cast<int>(look.style);
    run = 1;
  }
  if (run > 0) {
    backgrounds.Add(styles_[static_cast<std::size_t>(run_style)].background, run);
  }
  return backgrounds.Most(-1);
}

TerminalStyle LookTable::StyleOfAttribute(uint8_t attribute) const {
  const TerminalStyle style = StyleOf(attribute, depth_);
  return style.hidden ? TerminalStyle{} : style;
}

}  // namespace foliant::terminal
