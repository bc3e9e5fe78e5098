// A viewer run on the headless machine that keeps the viewer object, so that
// tests can look at its state (requests, view, search text, tick mask) as the
// run left it, as well as at the screen.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "document/document_image.h"
#include "platform/headless_host.h"
#include "platform/key_script.h"
#include "platform/machine.h"
#include "support/test_support.h"
#include "viewer/viewer.h"

namespace foliant::testing {

class ViewerHarness {
 public:
  ViewerHarness(std::string_view text, std::string_view keys, const RunConfig& config = {}) {
    image_ = ImageFromText(text, config.pack);
    platform::KeyScript script;
    std::string error;
    EXPECT_TRUE(platform::ParseKeyScript(keys, script, error)) << error;
    host_ = std::make_unique<platform::HeadlessHost>(std::move(script), config.host);
    machine_ = std::make_unique<platform::Machine>(*host_);
    if (!image_) {
      return;
    }
    viewer_ = std::make_unique<viewer::Viewer>(*machine_, *image_, config.viewer);
    try {
      viewer_->Run();
    } catch (const platform::ProgramTerminated&) {
      ended_ = true;
    } catch (const platform::HostStopped&) {
    }
  }

  const viewer::Viewer& viewer() const { return *viewer_; }
  const platform::Machine& machine() const { return *machine_; }
  platform::HeadlessHost& host() { return *host_; }
  bool ended() const { return ended_; }

  std::string Text(int row, int column, int length) const {
    std::string text;
    for (int c = column; c < column + length && c < platform::kColumns; ++c) {
      const uint8_t code = machine_->At(row, c).character;
      text.push_back(code == 0 ? ' ' : static_cast<char>(code));
    }
    return text;
  }
  std::string Row(int row) const { return Text(row, 0, platform::kColumns); }
  std::string RowCol() const { return Text(24, 67, 4) + "/" + Text(24, 76, 3); }

 private:
  std::unique_ptr<document::DocumentImage> image_;
  std::unique_ptr<platform::HeadlessHost> host_;
  std::unique_ptr<platform::Machine> machine_;
  std::unique_ptr<viewer::Viewer> viewer_;
  bool ended_ = false;
};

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
