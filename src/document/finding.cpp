/*
 * Writes ascending line numbers as a short list for a message, joining neighbours into ranges: 1,
 * 2, 5 gives "1-2, 5".
 */
#include "document/finding.h"

namespace foliant::document {

std::string LineList(const std::vector<int>& lines) {
  constexpr std::size_t kMostRanges = 8;
  std::string list;
  std::size_t ranges = 0;
  std::size_t i = 0;
  while (i < lines.size() && ranges < kMostRanges) {
    std::size_t last = i;
    while (last + 1 < lines.size() && lines[last + 1] == lines[last] + 1) {
      ++last;
    }
    list += (list.empty() ? "" : ", ") + std::to_string(lines[i]);
    if (last > i) {
      list += "-" + std::to_string(lines[last]);
    }
    ++ranges;
    i = last + 1;
  }
  // After eight ranges the rest is counted in lines, not in ranges.
  if (i < lines.size()) {
    list += " and " + std::to_string(lines.size() - i) + " more";
  }
  return list;
}

}  // namespace foliant::document
