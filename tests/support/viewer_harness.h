// Helpers for the tests of the viewer's state and of escapes.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "document/document_image.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "support/test_support.h"
#include "viewer/viewer.h"

namespace foliant::testing {

// HeadlessRun keeps its viewer, so it serves the tests of the viewer's state.
using ViewerHarness = HeadlessRun;

// A text of `count` lines "Line 0", "Line 1", ..., with some lines replaced.
inline std::string LinesWith(int count, std::initializer_list<std::pair<int, std::string>> lines) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    std::string line = "Line " + std::to_string(i);
    for (const auto& [index, replacement] : lines) {
      if (index == i) {
        line = replacement;
      }
    }
    text += line + "\n";
  }
  return text;
}

// Row text padded with spaces to 80 columns.
inline std::string Padded(std::string text) {
  text.resize(platform::kColumns, ' ');
  return text;
}

}  // namespace foliant::testing
