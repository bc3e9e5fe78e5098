// The built-in guide: a document about Foliant, packed when the program was
// built (cli/pack_guide.cpp) from docs/guide.txt.
#include "cli/commands.h"

namespace foliant::cli {

extern const unsigned char kGuideImage[];
extern const std::size_t kGuideImageSize;

std::vector<uint8_t> GuideImageFile() {
  return {kGuideImage, kGuideImage + kGuideImageSize};
}

}  // namespace foliant::cli
