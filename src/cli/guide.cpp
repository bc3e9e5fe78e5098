// The built-in guide: a document about Foliant, packed when it is shown.
#include "cli/commands.h"
#include "document/packer.h"

namespace foliant::cli {

extern const unsigned char kGuideText[];
extern const std::size_t kGuideTextSize;

std::vector<uint8_t> GuideImageFile() {
  document::PackOptions options;
  options.title = "Foliant: the guide";
  options.text_attribute = 0x1F;
  options.notice = {"The built-in guide to Foliant."};
  return document::PackImage(std::span(kGuideText, kGuideTextSize), options).file;
}

}  // namespace foliant::cli
