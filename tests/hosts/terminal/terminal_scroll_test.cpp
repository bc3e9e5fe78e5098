// The search for a band of rows that moved, on rows seen as keys.
#include "hosts/terminal/terminal_scroll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <vector>

namespace foliant::terminal {
namespace {

// The search for a moved band, on keys: each row's key stands for its
// contents, `changed` for the cells of a plain repaint.
TEST(FindRowScroll, FindsTheBandThatSavesMost) {
  struct Case {
    const char* name;
    std::vector<uint64_t> shown;
    std::vector<uint64_t> wanted;
    std::vector<int> changed;
    ScrollWays ways;
    std::optional<RowScroll> expected;
  };
  const std::vector<int> all(6, 80);
  const Case cases[] = {
      {"UpOne", {1, 2, 3, 4, 5, 6}, {2, 3, 4, 5, 6, 9}, all, ScrollWays::kBoth, RowScroll{0, 5, 1}},
      {"DownOne",
       {1, 2, 3, 4, 5, 6},
       {9, 1, 2, 3, 4, 5},
       all,
       ScrollWays::kBoth,
       RowScroll{0, 5, -1}},
      {"UpTwo", {1, 2, 3, 4, 5, 6}, {3, 4, 5, 6, 8, 9}, all, ScrollWays::kBoth, RowScroll{0, 5, 2}},
      {"Band",
       {1, 2, 3, 4, 5, 6},
       {1, 3, 4, 5, 9, 6},
       {0, 80, 80, 80, 80, 0},
       ScrollWays::kBoth,
       RowScroll{1, 4, 1}},
      {"NothingMoved",
       {1, 2, 3, 4, 5, 6},
       {7, 8, 9, 10, 11, 12},
       all,
       ScrollWays::kBoth,
       std::nullopt},
      {"NotThatWay", {1, 2, 3, 4, 5, 6}, {9, 1, 2, 3, 4, 5}, all, ScrollWays::kUp, std::nullopt},
      {"NoWay", {1, 2, 3, 4, 5, 6}, {2, 3, 4, 5, 6, 9}, all, ScrollWays::kNone, std::nullopt},
      // Moving one short changed row in costs a whole row elsewhere.
      {"TooLittleToGain",
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 5, 5, 6},
       {0, 0, 0, 3, 0, 0},
       ScrollWays::kBoth,
       std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(FindRowScroll(test.shown, test.wanted, test.changed, 80, test.ways), test.expected);
  }
}

// The search for a moved band passes over hopeless shifts, looking up first
// or down first, and finds what trying every one finds.
TEST(FindRowScroll, PassingOverHopelessShiftsFindsTheSame) {
  std::mt19937 random(7);
  RowScrollScratch scratch;
  for (int trial = 0; trial < 3000; ++trial) {
    const int count = 2 + static_cast<int>(random() % 24);
    std::vector<uint64_t> shown(static_cast<std::size_t>(count));
    std::vector<uint64_t> wanted(static_cast<std::size_t>(count));
    std::vector<int> changed(static_cast<std::size_t>(count));
    std::vector<int> refill(static_cast<std::size_t>(count));
    const int keys = 2 + static_cast<int>(random() % 8);  // few keys, so rows repeat
    for (int row = 0; row < count; ++row) {
      const auto at = static_cast<std::size_t>(row);
      shown[at] = random() % static_cast<unsigned>(keys);
      wanted[at] = random() % static_cast<unsigned>(keys);
      changed[at] = wanted[at] == shown[at] ? 0 : static_cast<int>(random() % 81);
      refill[at] = static_cast<int>(random() % 81);
    }
    for (const ScrollWays ways : {ScrollWays::kUp, ScrollWays::kDown, ScrollWays::kBoth}) {
      for (const bool with_refill : {false, true}) {
        const std::span<const int> cells =
            with_refill ? std::span<const int>(refill) : std::span<const int>();
        const std::optional<RowScroll> every = FindRowScroll(
            shown, wanted, changed, 80, ways, cells, ShiftSearch::kEveryShift, scratch);
        EXPECT_EQ(FindRowScroll(shown, wanted, changed, 80, ways, cells,
                                ShiftSearch::kPassOverHopeless, scratch),
                  every)
            << trial;
        EXPECT_EQ(FindRowScroll(shown, wanted, changed, 80, ways, cells, ShiftSearch::kDownFirst,
                                scratch),
                  every)
            << trial;
      }
    }
  }
}

}  // namespace
}  // namespace foliant::terminal
