// foliant view and the built-in guide.
#include "cli/commands.h"
#include "document/packer.h"

namespace foliant::cli {

namespace {

constexpr CommandOption kViewOptions[] = {
    {"allow-commands", 0, Takes::kNothing, "", Required::kNo},
};

int RunView(const ParsedArguments& arguments) {
  const std::string& image_path = arguments.operands[0];
  // With no flag the policy is kRefuse, so kRun has to be asked for each time a document is
  // viewed.
  const output::CommandPolicy commands = arguments.Has("allow-commands")
                                             ? output::CommandPolicy::kRun
                                             : output::CommandPolicy::kRefuse;
  const std::unique_ptr<document::DocumentImage> image = LoadImageFile(image_path);
  if (!image) {
    return kUsageError;
  }
  return ShowOnTerminal(*image, commands, image_path);
}

}  // namespace

const Command kViewCommand = {"view", "IMAGE", 1, kViewOptions, "show a document image", RunView};

int ShowGuide() {
  const std::vector<uint8_t> file = GuideImageFile();
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(file);
  // A null image means the built-in bytes failed the same complete check that a user's image goes
  // through; error has the reason only then.
  if (!loaded.image) {
    return Fail("the built-in guide: " + loaded.error);
  }
  // The guide is shown with kRun and needs no flag, unlike a document given to RunView.
  return ShowOnTerminal(*loaded.image, output::CommandPolicy::kRun);
}

}  // namespace foliant::cli
