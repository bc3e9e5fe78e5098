#include "markdown/styled_text.h"

#include <algorithm>
#include <numeric>

namespace foliant::markdown {

namespace {

constexpr uint8_t kSpace = ' ';
constexpr uint8_t kTilde = '~';

// Code page 437's box characters.
constexpr uint8_t kVertical = 0xB3;          // │
constexpr uint8_t kDoubleHorizontal = 0xCD;  // ═
constexpr uint8_t kHeaderCross = 0xD8;       // ╪
// A table's lines are in the text's own colour: a colour of their own would
// take two escapes at every cell of every line.
constexpr Style kBorder = Style::kBody;

bool IsBlank(const Glyph& glyph) {
  return glyph.code == kSpace;
}

// The words of a text: runs of glyphs between spaces.
std::vector<Glyphs> Words(std::span<const Glyph> text) {
  std::vector<Glyphs> words;
  Glyphs word;
  for (const Glyph& glyph : text) {
    if (IsBlank(glyph)) {
      if (!word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
    } else {
      word.push_back(glyph);
    }
  }
  if (!word.empty()) {
    words.push_back(std::move(word));
  }
  return words;
}

constexpr std::size_t kScreenColumns = 80;

uint8_t HexDigit(int value) {
  return static_cast<uint8_t>(value < 10 ? '0' + value : 'A' + value - 10);
}

void AppendColour(std::vector<uint8_t>& out, uint8_t attribute) {
  out.insert(out.end(), {kTilde, HexDigit(attribute >> 4), HexDigit(attribute & 0x0F)});
}

// The widths of a table's columns for `room` columns in all: each as wide
// as its widest cell where that fits. Otherwise, where every column can be
// as wide as its longest word, they start so; the room left makes whole
// first the columns that need the least of it for that, so that short
// cells are never split, and then goes a column at a time to the one it
// saves the most lines in (or, saving none, to the one furthest from its
// widest cell); where even the longest words do not fit,
// from their widest cells they are narrowed a column at a time where that
// costs the fewest more lines, cutting words only when no other way is left.
template <typename CellText>
std::vector<int> ColumnWidths(std::size_t row_count,
                              std::size_t count,
                              const CellText& cell_text,
                              int room) {
  std::vector<int> natural(count, 1);
  std::vector<int> longest_word(count, 1);
  for (std::size_t row = 0; row < row_count; ++row) {
    for (std::size_t column = 0; column < count; ++column) {
      for (const Glyphs& line : Fill(cell_text(row, column), {}, {}, 1 << 20)) {
        natural[column] = std::max(natural[column], Columns(line));
      }
      for (const Glyphs& word : Words(cell_text(row, column))) {
        longest_word[column] = std::max(longest_word[column], Columns(word));
      }
    }
  }
  const auto sum = [](const std::vector<int>& values) {
    return std::accumulate(values.begin(), values.end(), 0);
  };
  if (sum(natural) <= room) {
    return natural;
  }
  const bool words_fit = sum(longest_word) <= room;
  std::vector<int> widths = words_fit ? longest_word : natural;
  if (words_fit) {
    std::vector<std::size_t> by_need(count);
    std::iota(by_need.begin(), by_need.end(), 0);
    std::stable_sort(by_need.begin(), by_need.end(), [&](std::size_t a, std::size_t b) {
      return natural[a] - longest_word[a] < natural[b] - longest_word[b];
    });
    int left = room - sum(widths);
    for (const std::size_t column : by_need) {
      if (natural[column] - widths[column] <= left) {
        left -= natural[column] - widths[column];
        widths[column] = natural[column];
      }
    }
  }
  // The lines each cell takes at its column's width, and what a row takes.
  const auto lines_at = [&](std::size_t row, std::size_t column, int columns) {
    return static_cast<int>(Fill(cell_text(row, column), {}, {}, columns, true).size());
  };
  std::vector<std::vector<int>> heights(count, std::vector<int>(row_count));
  for (std::size_t column = 0; column < count; ++column) {
    for (std::size_t row = 0; row < row_count; ++row) {
      heights[column][row] = lines_at(row, column, widths[column]);
    }
  }
  // Each column's cells one step on (a column wider or narrower), kept
  // until that column moves; and for each row its two tallest cells, so that
  // what the others need there is known at once.
  const int step = words_fit ? 1 : -1;
  std::vector<std::vector<int>> stepped(count);
  std::vector<bool> stepped_known(count, false);
  const long cut_cost = static_cast<long>(row_count) * 1000;  // more than any number of lines
  std::vector<int> tallest(row_count);
  std::vector<std::size_t> tallest_column(row_count);
  std::vector<int> second(row_count);
  for (int total = sum(widths); words_fit ? total < room : total > room; total += step) {
    for (std::size_t row = 0; row < row_count; ++row) {
      tallest[row] = 1;
      second[row] = 1;
      tallest_column[row] = count;
      for (std::size_t column = 0; column < count; ++column) {
        const int height = heights[column][row];
        if (height > tallest[row] || tallest_column[row] == count) {
          second[row] = std::max(second[row], tallest[row]);
          tallest[row] = height;
          tallest_column[row] = column;
        } else {
          second[row] = std::max(second[row], height);
        }
      }
    }
    std::size_t best = count;
    long best_cost = 0;
    for (std::size_t column = 0; column < count; ++column) {
      const int columns = widths[column] + step;
      if (words_fit ? columns > natural[column] : columns < 1) {
        continue;
      }
      if (!stepped_known[column]) {
        stepped[column].resize(row_count);
        for (std::size_t row = 0; row < row_count; ++row) {
          stepped[column][row] = lines_at(row, column, columns);
        }
        stepped_known[column] = true;
      }
      long cost = 0;
      for (std::size_t row = 0; row < row_count; ++row) {
        const int others = tallest_column[row] == column ? second[row] : tallest[row];
        cost += std::max(stepped[column][row], others) - std::max(heights[column][row], others);
      }
      if (!words_fit && columns < longest_word[column]) {
        cost += cut_cost;
      }
      // The fewest lines; of equals, growing the column furthest from its
      // widest cell, narrowing the widest.
      const bool better = best == count || cost < best_cost ||
                          (cost == best_cost && (words_fit ? natural[column] - widths[column] >
                                                                 natural[best] - widths[best]
                                                           : widths[column] > widths[best]));
      if (better) {
        best = column;
        best_cost = cost;
      }
    }
    if (best == count) {
      break;  // every column at its widest, or one wide
    }
    widths[best] += step;
    heights[best] = std::move(stepped[best]);
    stepped_known[best] = false;
  }
  return widths;
}

}  // namespace

Palette PaletteFor(uint8_t body) {
  const uint8_t background = body & 0xF0;
  const uint8_t text = body & 0x0F;
  const int paper = (body >> 4) & 0x07;
  const bool light = paper == 7 || paper == 3 || paper == 2;
  // Heading 1-4, strong, emphasis, code, link, quote, lines, keys.
  constexpr std::array<uint8_t, kStyleCount - 1> kOnDark{0xE, 0xB, 0xA, 0xD, 0xE, 0xB,
                                                         0xA, 0xD, 0x7, 0x7, 0xE};
  constexpr std::array<uint8_t, kStyleCount - 1> kOnLight{0x1, 0x4, 0x5, 0x6, 0x4, 0x5,
                                                          0x2, 0x1, 0x8, 0x8, 0x4};
  const std::array<uint8_t, kStyleCount - 1>& colours = light ? kOnLight : kOnDark;
  Palette palette{};
  palette[0] = body;
  for (std::size_t style = 1; style < kStyleCount; ++style) {
    uint8_t colour = colours[style - 1];
    // A colour that the text or the paper already has would not stand out.
    if (colour == text || colour == paper) {
      colour = light ? (text == 0 ? 0x1 : 0x0) : (text == 0xF ? 0xE : 0xF);
    }
    palette[style] = static_cast<uint8_t>(background | colour);
  }
  return palette;
}

void Append(Glyphs& glyphs, std::span<const uint8_t> codes, Style style) {
  for (const uint8_t code : codes) {
    glyphs.push_back({code, style});
  }
}

std::vector<Glyphs> Fill(const Glyphs& text,
                         const Glyphs& first,
                         const Glyphs& rest,
                         int width,
                         bool hard) {
  std::vector<Glyphs> lines;
  Glyphs line = first;
  bool has_word = false;
  const auto finish = [&] {
    lines.push_back(std::move(line));
    line = rest;
    has_word = false;
  };
  auto segment_begin = text.begin();
  for (;;) {
    const auto segment_end = std::find_if(
        segment_begin, text.end(), [](const Glyph& glyph) { return glyph.code == kHardBreak; });
    for (Glyphs& word : Words(std::span(segment_begin, segment_end))) {
      if (hard && Columns(word) > std::max(1, width - Columns(has_word ? rest : line))) {
        // Cut where the column ends, each piece on a line of its own.
        if (has_word) {
          finish();
        }
        auto piece = word.begin();
        for (;;) {
          const int room = std::max(1, width - Columns(line));
          if (word.end() - piece <= room) {
            break;
          }
          line.insert(line.end(), piece, piece + room);
          piece += room;
          has_word = true;
          finish();
        }
        line.insert(line.end(), piece, word.end());
        has_word = true;
        continue;
      }
      if (has_word && Columns(line) + 1 + Columns(word) > width) {
        finish();
      }
      if (has_word) {
        line.push_back({kSpace, line.back().style});
      }
      line.insert(line.end(), word.begin(), word.end());
      has_word = true;
    }
    if (segment_end == text.end()) {
      break;
    }
    finish();  // the hard break
    segment_begin = segment_end + 1;
  }
  if (has_word || lines.empty()) {
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<uint8_t> DocumentText(std::span<const OutLine> lines, const Palette& palette) {
  std::vector<uint8_t> out;
  for (const OutLine& line : lines) {
    if (line.label != 0) {
      out.insert(out.end(), {kTilde, '#', static_cast<uint8_t>(line.label)});
    }
    std::size_t end = line.glyphs.size();
    while (end > 0 && IsBlank(line.glyphs[end - 1])) {
      --end;
    }
    // Every line ends in the document's colour, so that each begins in it
    // whatever was drawn before. A line wider than the screen shows its
    // columns from the 80th on in it too: the viewer never reads beyond the
    // 80th column it shows, so an escape there could not bring the colour
    // back, and with the window shifted sideways the escapes before the
    // shift are not read either.
    const uint8_t body = palette[0];
    uint8_t current = body;
    for (std::size_t at = 0; at < end; ++at) {
      const Glyph& glyph = line.glyphs[at];
      const uint8_t attribute = at + 1 >= kScreenColumns && end > kScreenColumns
                                    ? body
                                    : palette[static_cast<std::size_t>(glyph.style)];
      if (!IsBlank(glyph) && attribute != current) {
        AppendColour(out, attribute);
        current = attribute;
      }
      const uint8_t code = glyph.code == '\r' || glyph.code == '\n' ? kSpace : glyph.code;
      if (code == kTilde) {
        out.push_back(kTilde);
      }
      out.push_back(code);
    }
    if (current != body) {
      AppendColour(out, body);
    }
    out.push_back('\r');
    out.push_back('\n');
  }
  return out;
}

std::vector<OutLine> DrawTable(const std::vector<TableRow>& rows,
                               const std::vector<Align>& aligns,
                               const Glyphs& prefix,
                               int width) {
  const std::size_t count = aligns.size();
  if (count == 0 || rows.empty()) {
    return {};
  }
  const std::size_t row_count = rows.size();
  const auto cell_text = [&](std::size_t row, std::size_t column) -> const Glyphs& {
    static const Glyphs kEmpty;
    return column < rows[row].cells.size() ? rows[row].cells[column].text : kEmpty;
  };
  const int frame = Columns(prefix) + 3 * static_cast<int>(count) - 1;
  const std::vector<int> widths = ColumnWidths(row_count, count, cell_text, width - frame);

  // The cells of each row, filled to their columns; the header's in the
  // strong style.
  std::vector<std::vector<std::vector<Glyphs>>> filled(row_count);
  for (std::size_t r = 0; r < row_count; ++r) {
    for (std::size_t column = 0; column < count; ++column) {
      Glyphs text = cell_text(r, column);
      if (rows[r].header) {
        for (Glyph& glyph : text) {
          glyph.style = glyph.style == Style::kBody ? Style::kStrong : glyph.style;
        }
      }
      filled[r].push_back(Fill(text, {}, {}, widths[column], true));
    }
  }

  std::vector<OutLine> out;
  const auto rule = [&](uint8_t line, uint8_t cross, int source) {  // under the header
    OutLine drawn{prefix, source, 0};
    for (std::size_t column = 0; column < count; ++column) {
      if (column > 0) {
        drawn.glyphs.push_back({cross, kBorder});
      }
      drawn.glyphs.insert(drawn.glyphs.end(), static_cast<std::size_t>(widths[column]) + 2,
                          Glyph{line, kBorder});
    }
    out.push_back(std::move(drawn));
  };
  for (std::size_t r = 0; r < row_count; ++r) {
    const TableRow& row = rows[r];
    if (r > 0 && rows[r - 1].header && !row.header) {
      rule(kDoubleHorizontal, kHeaderCross, row.source);
    }
    std::size_t height = 1;
    for (const std::vector<Glyphs>& cell : filled[r]) {
      height = std::max(height, cell.size());
    }
    for (std::size_t line = 0; line < height; ++line) {
      OutLine drawn{prefix, row.source, 0};
      for (std::size_t column = 0; column < count; ++column) {
        if (column > 0) {
          drawn.glyphs.push_back({kVertical, kBorder});
        }
        const Glyphs empty;
        const Glyphs& text = line < filled[r][column].size() ? filled[r][column][line] : empty;
        const int spare = std::max(0, widths[column] - Columns(text));
        const int before = aligns[column] == Align::kRight    ? spare
                           : aligns[column] == Align::kCentre ? spare / 2
                                                              : 0;
        drawn.glyphs.insert(drawn.glyphs.end(), static_cast<std::size_t>(before) + 1,
                            Glyph{kSpace, Style::kBody});
        drawn.glyphs.insert(drawn.glyphs.end(), text.begin(), text.end());
        drawn.glyphs.insert(drawn.glyphs.end(), static_cast<std::size_t>(spare - before) + 1,
                            Glyph{kSpace, Style::kBody});
      }
      out.push_back(std::move(drawn));
    }
  }
  return out;
}

}  // namespace foliant::markdown
