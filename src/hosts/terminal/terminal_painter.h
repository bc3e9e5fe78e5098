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
//
// A paint works on what changed: rows whose cells are those of the last
// paint, or of the row next to them (a line scroll), keep the looks, keys
// and differences worked out then, and rows are compared whole before cell
// by cell, so that a line scroll costs about one row's work.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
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

// How much of the last paint's work a paint takes over: kReuse keeps what
// still holds (see above); kFromScratch works everything out anew each
// time. Both send the same bytes; the second is there to show that.
enum class PaintWork : uint8_t { kReuse, kFromScratch };

class TerminalPainter {
 public:
  explicit TerminalPainter(TerminalControls controls, PaintWork work = PaintWork::kReuse);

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
  // A look fills its four bytes (a glyph is at most U+10FFFF, and there are
  // fewer than 2048 looks), so that rows of looks compare and copy as bytes,
  // 320 of them a row, which the painter does for every row of every paint.
  struct Look {
    char32_t glyph : 21 = U' ';
    uint32_t style : 11 = 0;
    friend bool operator==(const Look& a, const Look& b) {
      return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
    }
  };
  static_assert(sizeof(Look) == sizeof(uint32_t));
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
  // How a row shows wrong: its cells that differ, those of them that are
  // text, and the least bytes that write those (a WorkTally's).
  struct RowChange {
    int cells = 0;
    std::size_t texts = 0;
    std::size_t bytes = 0;
  };
  // What is known of a shown row beside its cells: a number that is new
  // whenever the row changes (a row that moves keeps its own), its key once
  // worked out, and how it and the row below differ either way, each worked
  // out for the numbers the two rows had then.
  struct ShownRow {
    uint64_t id = 0;
    bool key_known = false;
    uint64_t key = 0;
    // [0]: the row below written over this one; [1]: this one over the row below.
    std::array<RowChange, 2> pair;
    std::array<std::array<uint64_t, 2>, 2> pair_ids{};
  };
  // What the terminal shows and is set to, as far as the painter knows it.
  struct State {
    std::vector<Look> shown;     // the viewport's cells, a row after another
    std::vector<ShownRow> rows;  // a row of the viewport each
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
  // A row of the cells to show, as far as it is worked out: its text cells,
  // its key, and how many text cells each look has (when it has few looks).
  static constexpr std::size_t kTalliedLooks = 6;
  struct WantedRow {
    std::size_t text_cells = 0;
    bool key_known = false;
    uint64_t key = 0;
    int looks = 0;  // entries in `tally`; -1 when the row has more looks than it holds
    struct Tally {
      uint16_t look = 0;
      uint8_t count = 0;
    };
    std::array<Tally, kTalliedLooks> tally{};
  };
  // One way to paint, weighed against the others.
  struct Way {
    std::optional<ScrollStep> step;
    std::size_t quick = 0;  // a first least, cheap to work out
    std::size_t order = 0;  // a first guess, as cheap, to try the likeliest first
    std::size_t guess = 0;
    std::vector<std::size_t> rest;  // the least bytes of the rows from each on
  };

  Look LookOf(platform::Cell cell) const;
  uint16_t Intern(const TerminalStyle& style);
  const TerminalStyle& StyleOfLook(const Look& look) const { return styles_[look.style]; }
  // Blanks have their background's look (see Look), and those looks come
  // first in the table, one for the terminal's own background and each colour.
  static constexpr uint32_t kBlankLooks = 257;
  static bool IsBlank(const Look& look) { return look.glyph == U' ' && look.style < kBlankLooks; }
  Look BlankOf(int background) const;
  bool Writes(const TerminalStyle& style, const Look& look) const;
  TerminalStyle StyleFor(const TerminalStyle& current, const Look& look, int row, int column) const;
  bool CanErase(int background) const;
  int MostBlankBackground(const Look* looks, std::size_t count) const;

  // The glyph output: how a cell's character becomes bytes, in one place.
  void AppendGlyph(char32_t glyph, std::string& out) const;
  std::size_t GlyphBytes(char32_t glyph) const;

  void BuildWanted(std::span<const platform::Cell, platform::kCellCount> cells);
  void LookRow(std::span<const platform::Cell, platform::kCellCount> cells, int row);
  void FindTextStyle();
  RowChange ChangeOf(const Look* shown, const Look* wanted) const;
  const RowChange& PairChange(int upper, bool below_over);
  void CountChanges(int& changed_rows, int& changed_window_rows);
  uint64_t ShownKey(int row);
  uint64_t WantedKey(int row);
  uint64_t NewRowId() const { return ++last_row_id_; }
  void Touch(State& state, int row) const;
  void CopyState(const State& from, State& to) const;
  static void CopyFacts(const State& from, State& to);

  void Clear(State& state, std::string& out) const;
  void SetStyle(State& state, const TerminalStyle& style, std::string& out) const;
  std::size_t StyleCost(const State& state, const TerminalStyle& style) const;
  std::size_t StyleCost(bool known, const TerminalStyle& from, const TerminalStyle& style) const;
  void SetRegion(State& state, int top, int bottom, std::string& out) const;
  void ShowCursor(State& state, bool visible, std::string& out) const;
  const std::string& RegionBytes(int top, int bottom) const;

  bool PaintFrame(const State& from,
                  State& state,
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
  bool Scroll(const State& from, State& state, const ScrollStep& step, std::string& out) const;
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
  int ChangeEnd(int row) const;
  int PutRun(State& state, int row, int column, int end, std::string& out) const;

  std::optional<RowScroll> FindScroll(const State& state) const;
  void CopyMoved(const State& from, State& to, const RowScroll& scroll, const Look& emptied) const;
  const std::string& ScrollLines(bool up, int lines, bool by_line) const;

  TerminalControls controls_;
  bool reuse_ = true;
  // The looks cells can have: each attribute's, each background's blank.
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
  mutable uint64_t last_row_id_ = 0;

  // Per paint: the cells to show, the look most text has, where the machine
  // has the cursor; scratch states and outputs of the ways weighed. The
  // cells and looks of the last paint are kept for the next.
  std::vector<platform::Cell> cells_;  // the viewport's rows of the machine's cells
  std::vector<platform::Cell> previous_cells_;
  bool previous_known_ = false;  // whether the previous_ members hold the last paint's
  std::vector<Look> wanted_;
  std::vector<Look> previous_wanted_;
  std::vector<WantedRow> wanted_rows_;
  std::vector<WantedRow> previous_wanted_rows_;
  std::vector<int> same_as_shown_;     // per row, a shown row that looks the same, or -1
  std::vector<uint64_t> wanted_keys_;  // a key per row, equal for rows that look alike
  std::vector<uint64_t> shown_keys_;
  std::vector<int> changed_cells_;          // per row, the cells that show wrong
  std::vector<std::size_t> changed_texts_;  // per row, the text cells that show wrong
  std::vector<std::size_t> changed_bytes_;  // per row, their glyph bytes
  std::vector<int> style_counts_;           // per look, the text cells that have it
  std::vector<uint16_t> counted_looks_;     // the looks whose count is not 0
  std::vector<std::size_t> text_cells_;     // per row, its text cells
  mutable std::vector<int> refill_cells_;
  TerminalStyle text_style_;
  platform::CursorPosition cursor_{};
  State trial_;
  State best_;
  std::string trial_out_;
  std::string best_out_;
  std::array<Way, 4> ways_tried_;
  mutable RowScrollScratch scroll_scratch_;
  // The bytes that scroll a band by each count of lines: [up][by line][lines].
  mutable std::array<std::array<std::array<std::string, platform::kRows + 1>, 2>, 2> scroll_bytes_;
  mutable std::array<std::array<std::array<bool, platform::kRows + 1>, 2>, 2> scroll_known_{};
  mutable std::array<std::string, 2> scroll_beyond_;  // for more lines than that
  mutable std::string scratch_;
  struct RegionCache {
    bool known = false;
    int top = 0;
    int bottom = 0;
    std::string bytes;
  };
  mutable std::array<RegionCache, 4> region_bytes_;
  mutable std::size_t next_region_ = 0;
  // The last ways StepFor chose, for the band, the column the first emptied
  // row's text starts at and the cursor before the region is set; the moves
  // they weigh depend on nothing else but the terminal's width.
  struct StepChoice {
    bool known = false;
    RowScroll scroll;
    int column = 0;
    CursorState cursor;
    bool by_line = false;
  };
  mutable std::array<StepChoice, 4> step_choices_{};
  mutable std::size_t next_step_choice_ = 0;
};

}  // namespace foliant::terminal
