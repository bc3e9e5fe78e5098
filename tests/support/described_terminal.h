// A real terminal's description for a test, from the terminfo database or
// the program's built-in ones; an empty one, with the test failed, when there
// is none.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hosts/terminal/terminal_description.h"

namespace foliant::testing {

inline terminal::TerminalDescription Describe(const char* term) {
  std::string error;
  std::optional<terminal::TerminalDescription> description =
      terminal::DescribeTerminal(term, error);
  EXPECT_TRUE(description) << term << ": " << error;
  return description ? *description : terminal::TerminalDescription{};
}

}  // namespace foliant::testing
