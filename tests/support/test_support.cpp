#include "support/test_support.h"

#include <gtest/gtest.h>

namespace foliant::testing {

std::unique_ptr<document::DocumentImage> ImageFromText(std::string_view text,
                                                       const document::PackOptions& options) {
  const document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), options);
  EXPECT_EQ(packed.error, "");
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  EXPECT_EQ(loaded.error, "");
  return std::move(loaded.image);
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "Line " + std::to_string(i) + "\n";
  }
  return text;
}

HeadlessRun::HeadlessRun(std::string_view text, std::string_view keys, RunConfig config) {
  image_ = ImageFromText(text, config.pack);
  platform::KeyScript script;
  std::string error;
  EXPECT_TRUE(platform::ParseKeyScript(keys, script, error)) << error;
  host_ = std::make_unique<platform::HeadlessHost>(std::move(script), config.host);
  machine_ = std::make_unique<platform::Machine>(*host_);
  if (image_) {
    outcome_ = viewer::RunViewer(*machine_, *image_, config.viewer);
  }
}

std::string HeadlessRun::Row(int row) const { return Text(row, 0, platform::kColumns); }

std::string HeadlessRun::Text(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length && c < platform::kColumns; ++c) {
    const uint8_t code = machine_->At(row, c).character;
    text.push_back(code == 0 ? ' ' : static_cast<char>(code));
  }
  return text;
}

bool HeadlessRun::RowHasAttribute(int row, uint8_t attribute) const {
  for (int column = 0; column < platform::kColumns; ++column) {
    if (machine_->At(row, column).attribute != attribute) {
      return false;
    }
  }
  return true;
}

std::string HeadlessRun::RowCol() const { return Text(24, 67, 4) + "/" + Text(24, 76, 3); }

}  // namespace foliant::testing
