// A painter allocates nothing once it runs: the room a paint works in is
// taken with the layout, and what it keeps (control sequences, the search's
// room, the candidates' bounds) fills in the first paints. Every allocation
// of this program goes through the operator new below, which counts them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_painter.h"
#include "support/described_terminal.h"
#include "support/viewer_pages.h"

namespace {

std::atomic<long> g_allocations{0};

}  // namespace

void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* memory = std::malloc(size == 0 ? 1 : size)) {
    return memory;
  }
  throw std::bad_alloc();
}

// GCC takes a replaced operator delete's free for one of memory from new.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace foliant::terminal {
namespace {

using testing::Describe;
using testing::Grid;
using testing::Page;
using testing::ToldOfWindow;
using testing::Write;

// A reader's steps from the top of a document and back: lines down and up,
// pages down and up, the status bar alone (a prompt's text), the cursor
// elsewhere.
std::vector<Grid> ReadersSteps() {
  std::vector<Grid> steps;
  int first = 0;
  const auto to = [&](int line) {
    first = line;
    steps.push_back(Page(first));
  };
  for (int i = 0; i < 6; ++i) {
    to(first + 1);
  }
  for (int i = 0; i < 3; ++i) {
    to(first - 1);
  }
  for (int i = 0; i < 3; ++i) {
    to(first + 23);
  }
  Grid prompt = Page(first);
  Write(prompt, 24, 0, "Enter string: fox                           ", 0x70);
  steps.push_back(prompt);
  for (int i = 0; i < 3; ++i) {
    to(first - 23);
  }
  to(0);
  return steps;
}

TEST(TerminalPainterAllocations, SteadyPaintsAllocateNothing) {
  const std::vector<Grid> steps = ReadersSteps();
  const struct {
    int rows;
    Viewport viewport;
  } layouts[] = {{platform::kRows, Viewport{0, platform::kRows, 1, 23}},
                 {platform::kRows - 1, Viewport{1, platform::kRows - 1, 1, 23}}};
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "vt100"}) {
    for (const auto& layout : layouts) {
      SCOPED_TRACE(std::string(term) + ", " + std::to_string(layout.rows) + " rows");
      // One painter that finds what changed itself, one told it as the
      // machine tells it.
      TerminalPainter painter(Describe(term).controls);
      TerminalPainter told(Describe(term).controls);
      painter.SetLayout(layout.rows, platform::kColumns, layout.viewport);
      told.SetLayout(layout.rows, platform::kColumns, layout.viewport);
      std::vector<platform::ScreenChanges> changes(steps.size());
      for (std::size_t i = 0; i < steps.size(); ++i) {
        changes[i] = ToldOfWindow(steps[i == 0 ? steps.size() - 1 : i - 1], steps[i]);
      }
      std::string out;
      out.reserve(1 << 20);
      // Twice round to fill what the painters keep, then once counted.
      for (int round = 0; round < 3; ++round) {
        const long before = g_allocations.load();
        for (std::size_t i = 0; i < steps.size(); ++i) {
          const platform::CursorPosition cursor{i % 4 == 3 ? 10 : 24, 79};
          out.clear();
          painter.Paint(steps[i], cursor, out);
          out.clear();
          told.Paint(steps[i], cursor,
                     round == 0 && i == 0 ? platform::ScreenChanges{} : changes[i], out);
        }
        if (round == 2) {
          EXPECT_EQ(g_allocations.load() - before, 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace foliant::terminal
