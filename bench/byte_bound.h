// The least bytes any program must send to an xterm-like terminal (80 x 25,
// UTF-8, back-colour erase) to turn one screen of the viewer into the next,
// by the cost model the benchmark states (README, "Reading the table"):
//
// - only cells that differ are written; between two changed cells on a row a
//   run of up to 4 unchanged cells is written again, a longer one is moved
//   over; where the old row had text past the new row's end, CSI K erases the
//   tail in the current background (so does a bar's blank tail);
// - a move costs the cheapest of CSI row;column H (";column" dropped for the
//   first column) or a vertical part (line feeds or CSI n B down, CSI n A up,
//   never across the window's margins) and a horizontal part (carriage
//   return, backspaces, CSI n C, CSI n D); after the 80th cell of a row the
//   next character lands at the start of the next row for free, but on the
//   window's last row; from that wait only a carriage return or CSI H counts;
// - the window's rows 2-24 are the scroll region for the whole run;
// - a change of rendition costs its shortest SGR, where the window's look
//   counts as the terminal's default (CSI m) and the bars' as reverse video
//   (CSI 7 m);
// - a line scroll moves to the window's edge row and sends a line feed (down)
//   or a reverse index (up), then the new row and the changed cells; a page
//   change costs the cheaper of overwriting and of blanking the window at
//   once (CSI 23 S) and drawing the new rows;
// - glyphs above 7Fh cost their UTF-8 length; the one-time set-up (scroll
//   region, cursor visibility, modes) and the cursor's last move are left out.
#pragma once

#include <array>
#include <span>

#include "hosts/terminal/terminal_style.h"
#include "platform/machine_types.h"

namespace foliant::bench {

// A screen as the model sees it: each cell's glyph and rendition, the
// window's look as the default and the bars' as reverse video; a blank keeps
// its background alone.
struct ModelCell {
  char32_t glyph = U' ';
  terminal::TerminalStyle style;
  friend bool operator==(const ModelCell&, const ModelCell&) = default;
};

struct ModelScreen {
  std::array<ModelCell, platform::kCellCount> cells{};
  platform::CursorPosition cursor{};
};

ModelScreen ModelScreenOf(std::span<const platform::Cell, platform::kCellCount> grid,
                          platform::CursorPosition cursor);

// The bytes of the first screen, drawn on a cleared terminal.
int FirstScreenBound(const ModelScreen& screen);
// The bytes of the change from one screen to the next.
int ChangeBound(const ModelScreen& from, const ModelScreen& to);

}  // namespace foliant::bench
