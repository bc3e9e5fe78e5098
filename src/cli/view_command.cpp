// foliant view and the built-in guide.
#include "cli/commands.h"
#include "document/packer.h"

namespace foliant::cli {

int ViewCommand(const std::vector<std::string>& arguments) {
  std::string image_path;
  output::CommandPolicy commands = output::CommandPolicy::kRefuse;
  for (const std::string& argument : arguments) {
    if (argument == "--allow-commands") {
      commands = output::CommandPolicy::kRun;
    } else if (argument.size() > 1 && argument[0] == '-') {
      return Fail("view: unknown option '" + argument + "' (see foliant --help)");
    } else if (!image_path.empty()) {
      return Fail("view: more than one image given");
    } else {
      image_path = argument;
    }
  }
  if (image_path.empty()) {
    return Fail("view: usage: foliant view IMAGE [--allow-commands]");
  }
  const std::unique_ptr<document::DocumentImage> image = LoadImageFile(image_path);
  if (!image) {
    return kUsageError;
  }
  return ShowOnTerminal(*image, commands);
}

int ShowGuide() {
  const std::vector<uint8_t> file = GuideImageFile();
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(file);
  if (!loaded.image) {
    return Fail("the built-in guide: " + loaded.error);
  }
  return ShowOnTerminal(*loaded.image, output::CommandPolicy::kRun);
}

}  // namespace foliant::cli
