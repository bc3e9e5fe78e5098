// Where the window stands: the document line on row 1 and the bytes skipped.
#pragma once

namespace foliant::prompts {

struct ViewPosition {
  int top_line = 0;
  int horizontal_offset = 0;
  friend bool operator==(const ViewPosition&, const ViewPosition&) = default;
};

}  // namespace foliant::prompts
