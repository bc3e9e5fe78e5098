// What the packer's checks tell an author about a text: notes and warnings,
// each with the lines it concerns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace foliant::document {

enum class Severity : uint8_t {
  kNote,     // what was done (a conversion) or how things stand (the size)
  kWarning,  // what the author probably did not mean; --strict makes it an error
};

struct Finding {
  Severity severity = Severity::kWarning;
  std::vector<int> lines;  // the lines it concerns, from 1, in order; empty for the whole text
  std::string message;     // UTF-8 without control characters
};

// "3", "3, 5", "3-6, 9" and, for long lists, the first few and how many more.
std::string LineList(const std::vector<int>& lines);

}  // namespace foliant::document
