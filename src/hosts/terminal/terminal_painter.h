// Brings a terminal from what it shows to the machine's screen in as few
// bytes as it can.
//
// The painter is pure: it is handed the terminal's control strings and
// appends its output to a string, which the host writes when the program
// waits, as it is (no output processing: a line feed does not return the
// carriage). Tests give it real descriptions and replay the output.
//
// It keeps what the terminal shows, the cursor, the rendition, the scroll
// region and the saved cursor, and sends each change the cheapest way: short
// unchanged runs are written again instead of moving over them, moves are
// relative where that is shorter, a blank tail is erased in its background
// where the terminal erases with the current background, and renditions
// change in one sequence. When rows moved (a one-line scroll) or a whole band
// is new (a page), it weighs the bytes of letting the terminal scroll or blank
// them against painting them over, and sends the shortest. The window's rows
// stay the scroll region between paints; RestoreBytes() gives the whole
// screen back on the way out.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_controls.h"
#include "hosts/terminal/terminal_glyphs.h"
#include "hosts/terminal/terminal_moves.h"
#include "hosts/terminal/terminal_renditions.h"
#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

// Which rows of the grid the terminal shows from its top row, and which of
// them scroll together (the window), kept as the terminal's scroll region
// while the painter owns the terminal; none when first > last.
struct Viewport {
  int first_row = 0;
  int rows = platform::kRows;
  int window_first = 0;
  int window_last = -1;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

class TerminalPainter {
 public:
  explicit TerminalPainter(TerminalControls controls);

  const TerminalControls& controls() const { return controls_; }

  // The terminal's size and the part of the grid it shows; the next paint
  // clears the terminal and paints every cell.
  void SetLayout(int terminal_rows, int terminal_columns, Viewport viewport);
  const Viewport& viewport() const { return viewport_; }
  // The terminal's size alone, while it shows no grid (too small for it).
  void SetTerminalSize(int terminal_rows, int terminal_columns);

  // Forget everything (a resize, a return from a stop, another program
  // wrote to the terminal): the next paint clears it and paints every cell.
  void Invalidate();
  // The cursor, the rendition, the scroll region and the saved cursor are no
  // longer known; the cells still are.
  void ForgetCursor();

  // Appends what shows the screen: the changed cells, then the cursor where
  // the machine has it (hidden when that row is not shown).
  void Paint(std::span<const platform::Cell, platform::kCellCount> cells,
             platform::CursorPosition cursor,
             std::string& out);

  // The bytes that put the terminal's own state back: the default rendition
  // and the whole screen as the scroll region (which homes the cursor). For
  // every way out: the exit, a signal, a command that gets the terminal.
  std::string RestoreBytes() const;
  // Appends RestoreBytes() and forgets what they change.
  void GiveBack(std::string& out);

  // Appends a cell's character in its look where the cursor is.
  void AppendCellText(platform::Cell cell, std::string& out);
  // Appends what selects the look of an attribute for the text that follows.
  void AppendStyleOf(uint8_t attribute, std::string& out);
  // Clears the terminal and writes lines of plain text from its top left,
  // with the whole screen as the scroll region.
  void PaintText(const std::vector<std::string>& lines, std::string& out);
  // Appends what returns the rendition to the terminal's default.
  void AppendResetStyle(std::string& out);

 private:
  // What a cell shows: its glyph and its look, an index into the painter's
  // table of looks (0 is the terminal's default). A blank (a space not
  // reversed nor underlined) has the look of its background alone, so that
  // any rendition with that background writes or erases it.
  struct Look {
    char32_t glyph = U' ';
    uint16_t style = 0;
    uint16_t spare = 0;  // always 0, so that rows of looks compare as bytes
    friend bool operator==(const Look&, const Look&) = default;
  };
  // The cursor's place and the rendition that the terminal keeps for a
  // restore.
  struct SavedCursor {
    bool valid = false;
    int row = 0;
    int column = 0;
    TerminalStyle style;
    int saved_in = -1;     // the paint that saved it
    int restored_in = -1;  // the last paint that restored it
    // Where the last restore went on to, and in which paint.
    int reached_row = -1;
    int reached_column = -1;
    int reached_in = -1;
  };
  // What the terminal shows and is set to, as far as the painter knows it.
  struct State {
    std::vector<Look> shown;  // the viewport's cells, a row after another
    CursorState cursor;
    bool style_known = false;
    TerminalStyle style;
    ScrollRegion region;
    int cursor_visible = -1;  // -1: not known, else 0 or 1
    SavedCursor saved;
  };
  // A band the terminal scrolls before the cells are painted.
  struct ScrollStep {
    RowScroll scroll;
    bool by_line = false;  // a line at the band's edge for each line, not all at once
  };

  Look LookOf(platform::Cell cell) const;
  uint16_t Intern(const TerminalStyle& style);
  const TerminalStyle& StyleOfLook(const Look& look) const { return styles_[look.style]; }
  bool IsBlank(const Look& look) const { return look.glyph == U' ' && plain_[look.style] != 0; }
  Look BlankOf(int background) const;
  bool Writes(const TerminalStyle& style, const Look& look) const;
  TerminalStyle StyleFor(const TerminalStyle& current, const Look& look, int row, int column) const;
  bool CanErase(int background) const;

  // The glyph output: how a cell's character becomes bytes, in one place.
  void AppendGlyph(char32_t glyph, std::string& out) const;
  std::size_t GlyphBytes(char32_t glyph) const;

  void Clear(State& state, std::string& out) const;
  void SetStyle(State& state, const TerminalStyle& style, std::string& out) const;
  std::size_t StyleCost(const State& state, const TerminalStyle& style) const;
  void SetRegion(State& state, int top, int bottom, std::string& out) const;
  void ShowCursor(State& state, bool visible, std::string& out) const;

  bool PaintFrame(State& state,
                  const std::optional<ScrollStep>& step,
                  const std::vector<std::size_t>& rest,
                  std::size_t budget,
                  std::string& out) const;
  std::size_t LeastBytes(const State& state,
                         const std::optional<ScrollStep>& step,
                         std::vector<std::size_t>& rest) const;
  ScrollStep StepFor(const State& state, const RowScroll& scroll) const;
  bool MostlyMoved(const RowScroll& scroll) const;
  std::size_t QuickLeast(const std::optional<ScrollStep>& step, std::size_t& order) const;
  bool Scroll(State& state, const ScrollStep& step, std::string& out) const;
  void PaintRow(State& state, int row, std::string& out) const;
  void PaintRowFrom(State& state,
                    int row,
                    int erase_at,
                    int erase_background,
                    std::string& out) const;
  void Reach(State& state, int row, int column, const Look& look, bool glyph, std::string& out)
      const;
  void Put(State& state, int row, int column, const Look& look, std::string& out) const;
  std::size_t RewriteCost(const State& state, int row, int from, int to) const;
  void PlaceCursor(State& state, platform::CursorPosition cursor, std::string& out) const;
  bool WrapsFreely(const State& state, int row) const;
  int NextChange(const State& state, int row, int column) const;

  std::optional<RowScroll> FindScroll(const State& state) const;
  void MoveShownRows(State& state, const RowScroll& scroll, const Look& emptied) const;
  std::string ScrollLines(bool up, int lines, bool by_line) const;

  TerminalControls controls_;
  // The looks cells can have: each attribute's, each background's blank.
  std::vector<TerminalStyle> styles_;
  std::vector<uint8_t> plain_;            // neither reversed nor underlined: a space is a blank
  std::vector<uint32_t> attribute_keys_;  // the looks after the blanks, packed
  std::array<uint16_t, 256> attribute_look_{};
  std::array<uint16_t, 256> attribute_blank_{};
  std::array<bool, 256> hidden_attribute_{};
  std::array<char32_t, 256> code_glyphs_{};       // each character code's glyph
  std::array<uint16_t, 257> background_blank_{};  // by background + 1
  GlyphOutput glyphs_;
  RenditionChanges renditions_;
  CursorMoves moves_;
  ScrollWays ways_ = ScrollWays::kNone;
  int terminal_rows_ = platform::kRows;
  int terminal_columns_ = platform::kColumns;
  Viewport viewport_;
  ScrollRegion window_;   // the window's rows on the terminal, when it scrolls
  bool cleared_ = false;  // false: the next paint starts by clearing
  State state_;
  int paint_ = 0;  // the number of the paint under way

  // Per paint: the cells to show, the look most text has, where the machine
  // has the cursor; scratch states and outputs of the ways weighed.
  std::vector<Look> wanted_;
  std::vector<uint64_t> wanted_keys_;  // a key per row, equal for rows that look alike
  std::vector<uint64_t> shown_keys_;
  std::vector<int> changed_cells_;          // per row, the cells that show wrong
  std::vector<std::size_t> changed_texts_;  // per row, the text cells that show wrong
  std::vector<std::size_t> changed_bytes_;  // per row, their glyph bytes
  std::vector<int> style_counts_;           // per look, the text cells that have it
  std::vector<std::size_t> text_cells_;     // per row, its text cells
  mutable std::vector<int> refill_cells_;
  TerminalStyle text_style_;
  platform::CursorPosition cursor_{};
  State trial_;
  State best_;
  std::string trial_out_;
  mutable std::string scratch_;
};

}  // namespace foliant::terminal
