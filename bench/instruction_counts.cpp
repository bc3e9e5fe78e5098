// The work of one step, for counting its instructions under callgrind, which
// stay the same from run to run on a busy machine where times do not.
//
// Usage: instruction_counts STEP
//   redraw     the viewer's full redraw into the grid: 10 PgDn on the
//              benchmark document (run `redraw-none` for the same start
//              without them, and subtract)
//   scroll     the viewer's line scroll into the grid: 10 Down, likewise
//   page       the painter, a page change (PgDn) on xterm-256color, 10 times
//   line       the painter, a line scroll (Down), 10 times
//   line-up    the painter, a line scroll back (Up, after 10 Down), 10 times
//   first      the painter, the first screen (a clear and every cell), 10 times
//   search     a search for a text that is not there, through the largest
//              document that fits an image, 10 times
// Everything but the counted work is done outside MeasuredWork, which
// bench/run gives callgrind as --toggle-collect; it prints how many times
// the step ran.
#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "bench_document.h"
#include "document/document_image.h"
#include "document/packer.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "hosts/terminal/terminal_description.h"
#include "hosts/terminal/terminal_painter.h"
#include "platform/machine.h"
#include "prompts/finder.h"
#include "viewer/run.h"

namespace {

using namespace foliant;

constexpr int kTimes = 10;

using Grid = std::array<platform::Cell, platform::kCellCount>;

std::optional<document::DocumentImage> Image(const std::string& text) {
  document::PackOptions pack;
  pack.title = "The benchmark document";
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), pack);
  if (!packed.error.empty()) {
    return std::nullopt;
  }
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  if (!loaded.image) {
    return std::nullopt;
  }
  return std::move(*loaded.image);
}

void RunKeys(const document::DocumentImage& image, const std::string& keys, Grid* grid) {
  headless::KeyScript script;
  std::string error;
  headless::ParseKeyScript(keys, script, error);
  headless::HeadlessHost host(std::move(script), {});
  platform::Machine machine(host);
  viewer::RunViewer(machine, image);
  if (grid != nullptr) {
    std::copy(machine.Cells().begin(), machine.Cells().end(), grid->begin());
  }
}

// The screens after each of `count` presses of a key, after `before`.
std::vector<Grid> Screens(const document::DocumentImage& image,
                          std::string keys,
                          const char* key,
                          int count) {
  std::vector<Grid> screens(static_cast<std::size_t>(count) + 1);
  for (int i = 0; i <= count; ++i) {
    RunKeys(image, keys, &screens[static_cast<std::size_t>(i)]);
    keys += std::string(keys.empty() ? "" : " ") + key;
  }
  return screens;
}

// How each screen came from the one before, as the machine tells it: the
// window moved by `lines` (none when 0), then the rows that differ written.
std::vector<platform::ScreenChanges> Changes(const std::vector<Grid>& screens, int lines) {
  std::vector<platform::ScreenChanges> changes(screens.size());
  for (std::size_t i = 1; i < screens.size(); ++i) {
    platform::ScreenChanges& change = changes[i];
    change = platform::ScreenChanges::None();
    if (lines != 0) {
      change.Move(1, platform::kRows - 2, lines);
    }
    for (int row = 0; row < platform::kRows; ++row) {
      const auto cells = [](const Grid& grid, int at) {
        return grid.begin() + static_cast<std::ptrdiff_t>(at) * platform::kColumns;
      };
      if (!change.Written(row) && !std::equal(cells(screens[i], row), cells(screens[i], row + 1),
                                              cells(screens[i - 1], change.SourceOf(row)))) {
        change.Write(row, row);
      }
    }
  }
  return changes;
}

// The text of the largest document that fits an image: the benchmark
// document's lines repeated, as many as fit.
std::string LargestDocument() {
  const std::string lines = bench::BenchmarkDocument();
  std::string text;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = lines.find('\n', start);
    const std::string line = lines.substr(start, end - start + 1);
    start = end + 1 >= lines.size() ? 0 : end + 1;
    if (!Image(text + line)) {
      return text;
    }
    text += line;
  }
}

struct Work {
  const document::DocumentImage* image = nullptr;
  std::string keys;
  terminal::TerminalPainter* painter = nullptr;
  const std::vector<Grid>* screens = nullptr;
  std::vector<platform::ScreenChanges> changes;  // how each screen came, for a line scroll
  prompts::SearchState* search = nullptr;
};

}  // namespace

extern "C" __attribute__((noinline)) void MeasuredWork(Work* work) {
  if (work->painter != nullptr && work->screens->size() == 1) {
    std::string out;
    for (int i = 0; i < kTimes; ++i) {
      out.clear();
      work->painter->Invalidate();
      work->painter->Paint((*work->screens)[0], platform::CursorPosition{24, 79}, out);
    }
  } else if (work->painter != nullptr) {
    std::string out;
    for (std::size_t i = 1; i < work->screens->size(); ++i) {
      out.clear();
      work->painter->Paint((*work->screens)[i], platform::CursorPosition{24, 79},
                           work->changes.empty() ? platform::ScreenChanges{} : work->changes[i],
                           out);
    }
  } else if (work->search != nullptr) {
    for (int i = 0; i < kTimes; ++i) {
      prompts::Search(*work->image, *work->search, prompts::ViewPosition{0, 0});
    }
  } else {
    RunKeys(*work->image, work->keys, nullptr);
  }
  asm volatile("" ::: "memory");
}

int main(int argc, char** argv) {
  const std::string step = argc == 2 ? argv[1] : "";
  const std::string text = step == "search" ? LargestDocument() : bench::BenchmarkDocument();
  const std::optional<document::DocumentImage> image = Image(text);
  if (!image) {
    std::fprintf(stderr, "instruction_counts: the document does not pack\n");
    return 1;
  }
  Work work;
  work.image = &*image;
  std::optional<terminal::TerminalPainter> painter;
  std::vector<Grid> screens;
  prompts::SearchState search;
  if (step == "redraw" || step == "redraw-none" || step == "scroll") {
    for (int i = 0; step != "redraw-none" && i < kTimes; ++i) {
      work.keys += step == "redraw" ? "PgDn " : "Down ";
    }
  } else if (step == "page" || step == "line" || step == "line-up" || step == "first") {
    std::string error;
    const std::optional<terminal::TerminalDescription> description =
        terminal::DescribeTerminal("xterm-256color", error);
    if (!description) {
      std::fprintf(stderr, "instruction_counts: %s\n", error.c_str());
      return 1;
    }
    painter.emplace(description->controls);
    painter->SetLayout(platform::kRows, platform::kColumns,
                       terminal::Viewport{0, platform::kRows, 1, platform::kRows - 2});
    std::string before;
    for (int i = 0; step == "line-up" && i < kTimes; ++i) {
      before += i == 0 ? "Down" : " Down";
    }
    screens = Screens(*image, before,
                      step == "page"      ? "PgDn"
                      : step == "line-up" ? "Up"
                                          : "Down",
                      step == "first" ? 0 : kTimes);
    std::string out;
    painter->Paint(screens[0], platform::CursorPosition{24, 79}, out);
    work.painter = &*painter;
    work.screens = &screens;
    if (step == "line" || step == "line-up") {
      work.changes = Changes(screens, step == "line" ? 1 : -1);
    }
  } else if (step == "search") {
    const char* absent = "QUIXOTIC ZEPHYR";
    search.text.Assign(std::span(reinterpret_cast<const uint8_t*>(absent), std::strlen(absent)));
    work.search = &search;
  } else {
    std::fprintf(stderr,
                 "usage: instruction_counts redraw|redraw-none|page|line|line-up|first|search\n");
    return 2;
  }
  MeasuredWork(&work);
  std::printf("%s %d %zu\n", step.c_str(), step == "redraw-none" ? 1 : kTimes, text.size());
  return 0;
}
