// The control sequences the painter sends, from the terminal's controls:
// the glyphs, the rendition changes, the cursor moves, the scroll regions
// and the scrolls of a band. Those that take terminfo's work to expand are
// kept once expanded (a paint asks for the same two or three regions and
// scrolls again and again), which is why asking for them is no const call.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "hosts/terminal/terminal_controls.h"
#include "hosts/terminal/terminal_glyphs.h"
#include "hosts/terminal/terminal_moves.h"
#include "hosts/terminal/terminal_renditions.h"
#include "hosts/terminal/terminal_scroll.h"
#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::terminal {

class ControlSequences {
 public:
  explicit ControlSequences(TerminalControls controls);
  // The moves kept point into the controls.
  ControlSequences(const ControlSequences&) = delete;
  ControlSequences& operator=(const ControlSequences&) = delete;

  const TerminalControls& controls() const { return controls_; }
  const GlyphOutput& glyphs() const { return glyphs_; }
  const CursorMoves& moves() const { return moves_; }
  // The terminal's width, where a tab past the last stop stops, and where
  // row 0 and column 0 of the rows and moves asked for stand on it.
  void SetLayout(int columns, int top, int left);
  // The ways the terminal can scroll a band of rows.
  ScrollWays ways() const { return ways_; }

  // A cell's glyph; ASCII is the same in every output.
  [[gnu::always_inline]] void AppendGlyph(char32_t glyph, std::string& out) const {
    if (glyph < 0x80) {
      out.push_back(static_cast<char>(glyph));
    } else {
      glyphs_.Append(glyph, out);
    }
  }
  [[gnu::always_inline]] std::size_t GlyphBytes(char32_t glyph) const {
    return glyph < 0x80 ? 1 : glyphs_.Bytes(glyph);
  }

  // What takes the rendition from `from` (when `known`, else from one not
  // known) to `to`, and its bytes.
  void AppendStyle(bool known,
                   const TerminalStyle& from,
                   const TerminalStyle& to,
                   std::string& out);
  std::size_t StyleCost(bool known, const TerminalStyle& from, const TerminalStyle& to);

  // The shortest move from `from` to a cell (CursorMoves), and its bytes;
  // the moves last weighed are kept, since most paints make the same few.
  void AppendMove(const CursorState& from,
                  int row,
                  int column,
                  const ScrollRegion& region,
                  std::string& out);
  std::size_t MoveCost(const CursorState& from, int row, int column, const ScrollRegion& region);

  // What writes the character just written `times` times more (REP), and
  // its bytes.
  static void AppendRepeat(int times, std::string& out);
  static std::size_t RepeatCost(int times);

  // What makes rows top..bottom the scroll region.
  const std::string& Region(int top, int bottom);
  // What scrolls the region's rows by `lines`, up or down: a line at its
  // edge for each (`by_line`), or all at once wherever the cursor is; empty
  // when the terminal cannot.
  const std::string& ScrollLines(bool up, int lines, bool by_line);

 private:
  TerminalControls controls_;
  GlyphOutput glyphs_;
  RenditionChanges renditions_;
  CursorMoves moves_;
  int top_ = 0;
  ScrollWays ways_ = ScrollWays::kNone;
  const CursorMoves::Plan& Move(const CursorState& from,
                                int row,
                                int column,
                                const ScrollRegion& region);
  struct KeptMove {
    std::array<uint64_t, 2> key{};  // the move's ends and the region; key[0] 0: none kept
    CursorMoves::Plan plan;
  };
  std::array<KeptMove, 64> kept_moves_{};
  // The regions last set: most paints set one of two or three.
  struct KeptRegion {
    bool known = false;
    int top = 0;
    int bottom = 0;
    std::string bytes;
  };
  std::array<KeptRegion, 4> regions_;
  std::size_t next_region_ = 0;
  // The scrolls by each count of lines: [up][by line][lines], and for more.
  std::array<std::array<std::array<std::string, platform::kRows + 1>, 2>, 2> scrolls_;
  std::array<std::array<std::array<bool, platform::kRows + 1>, 2>, 2> scroll_known_{};
  std::array<std::string, 2> scroll_beyond_;
};

}  // namespace foliant::terminal
