// A file that no write may replace, and what it is ("the document being
// shown"), for the reason a refused write gives.
#pragma once

#include <string>

namespace foliant::os {

struct KeptFile {
  std::string path;
  std::string what;
};

}  // namespace foliant::os
