#include "hosts/terminal/terminal_looks.h"

#include <algorithm>

#include "cp437/cp437.h"

namespace foliant::terminal {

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

// A run of cells of one attribute at a time: their text cells all have the
// attribute's text look, and its blanks its space's look.
RowLooks LookTable::LookRow(const platform::Cell* cells, Look* looks) const {
  RowLooks row;
  // The tally is kept in local variables while the looks are stored, which
  // the compiler cannot tell from them; the tables too, for the same reason.
  std::size_t text_cells = 0;
  int kinds = 0;  // entries in the tally; -1 when there are more looks than it holds
  std::array<RowLooks::Tally, RowLooks::kTallied> tally{};
  int blank_look = RowLooks::kNoBlank;
  const uint32_t* glyph_bits = code_glyph_bits_.data();
  const uint32_t space = space_bits_;
  int column = 0;
  while (column < platform::kColumns) {
    const uint8_t attribute = cells[column].attribute;
    const AttributeLooks& of = attribute_looks_[attribute];
    int end = column;
    int run_text = 0;
    bool run_blank = false;
    if (of.hidden) {
      for (; end < platform::kColumns && cells[end].attribute == attribute; ++end) {
        looks[end] = of.space;
      }
      run_blank = true;
    } else {
      const uint32_t text_bits = of.text_bits;
      const Look space_look = of.space;
      for (; end < platform::kColumns && cells[end].attribute == attribute; ++end) {
        const uint32_t glyph = glyph_bits[cells[end].character];
        if (glyph == space) {
          looks[end] = space_look;
          run_blank = true;
        } else {
          looks[end] = std::bit_cast<Look>(glyph | text_bits);
          ++run_text;
        }
      }
      if (!of.space_blank) {  // its spaces are text too, in its text look
        run_text += run_blank ? end - column - run_text : 0;
        run_blank = false;
      }
    }
    column = end;
    if (run_blank) {
      const auto look = static_cast<int>(of.space.style);
      if (look != blank_look) {
        blank_look = blank_look == RowLooks::kNoBlank ? look : RowLooks::kMixedBlanks;
      }
    }
    if (run_text == 0) {
      continue;
    }
    text_cells += static_cast<std::size_t>(run_text);
    if (kinds < 0) {
      continue;
    }
    const auto style = static_cast<uint16_t>(of.text.style);
    std::size_t entry = 0;
    while (entry < static_cast<std::size_t>(kinds) && tally[entry].look != style) {
      ++entry;
    }
    if (entry < static_cast<std::size_t>(kinds)) {
      tally[entry].count = static_cast<uint8_t>(tally[entry].count + run_text);
    } else if (kinds < static_cast<int>(RowLooks::kTallied)) {
      tally[entry] = {style, static_cast<uint8_t>(run_text)};
      ++kinds;
    } else {
      kinds = -1;  // counted from the row's looks
    }
  }
  row.text_cells = text_cells;
  row.looks = kinds;
  row.tally = tally;
  row.blank_look = blank_look;
  return row;
}

Look LookTable::BlankOf(int background) const {
  return Look{U' ',
              background_blank_[static_cast<std::size_t>(std::clamp(background, -1, 255) + 1)]};
}

int LookTable::MostBlankBackground(const Look* looks, std::size_t count) const {
  BackgroundTally backgrounds;
  CountBlankBackgrounds(looks, count, backgrounds);
  return backgrounds.Most(-1);
}

// Blanks of one look in a row, text between them or not, are counted at once.
void LookTable::CountBlankBackgrounds(const Look* looks,
                                      std::size_t count,
                                      BackgroundTally& tally) const {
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
      tally.Add(styles_[static_cast<std::size_t>(run_style)].background, run);
    }
    run_style = static_cast<int>(look.style);
    run = 1;
  }
  if (run > 0) {
    tally.Add(styles_[static_cast<std::size_t>(run_style)].background, run);
  }
}

TerminalStyle LookTable::StyleOfAttribute(uint8_t attribute) const {
  const TerminalStyle style = StyleOf(attribute, depth_);
  return style.hidden ? TerminalStyle{} : style;
}

}  // namespace foliant::terminal
