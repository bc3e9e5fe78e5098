/*
 * Opens a numbered text headlessly and checks its first screen.
 */
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace foliant::testing {
namespace {

TEST(Smoke, FirstPage) {
  HeadlessRun run(NumberedLines(30), "");
  // Row 1 holds the first text line.
  EXPECT_EQ(run.Text(1, 0, 6), "Line 0");
  EXPECT_EQ(run.RowCol(), "0001/001");
}

}  // namespace
}  // namespace foliant::testing
