// Helpers for driving the viewer on the headless machine in tests.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "document/document_image.h"
#include "document/packer.h"
#include "platform/headless_host.h"
#include "platform/machine.h"
#include "viewer/run.h"

namespace foliant::testing {

// Packs a text into an image and loads it; fails the test if either fails.
std::unique_ptr<document::DocumentImage> ImageFromText(std::string_view text,
                                                       const document::PackOptions& options = {});

// A text of `count` lines "Line 0", "Line 1", ...
std::string NumberedLines(int count);

struct RunConfig {
  document::PackOptions pack;
  platform::HeadlessOptions host;
  viewer::ViewerOptions viewer;
};

// One viewer run on the headless machine: a text, a key script, the final screen.
class HeadlessRun {
 public:
  HeadlessRun(std::string_view text, std::string_view keys, RunConfig config = {});

  const platform::Machine& machine() const { return *machine_; }
  platform::HeadlessHost& host() { return *host_; }
  const viewer::RunOutcome& outcome() const { return outcome_; }

  // Row text with each character code as one byte (code 0 as a space).
  std::string Row(int row) const;
  // The first `length` characters of a row, from a column.
  std::string Text(int row, int column, int length) const;
  uint8_t Attribute(int row, int column) const { return machine_->At(row, column).attribute; }
  // True when every cell of the row has the attribute.
  bool RowHasAttribute(int row, uint8_t attribute) const;
  // The status bar's row and column fields, as "0001/001".
  std::string RowCol() const;

 private:
  std::unique_ptr<document::DocumentImage> image_;
  std::unique_ptr<platform::HeadlessHost> host_;
  std::unique_ptr<platform::Machine> machine_;
  viewer::RunOutcome outcome_;
};

}  // namespace foliant::testing
