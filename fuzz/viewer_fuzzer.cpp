// Fuzzes the whole viewer on the headless machine: a fuzzed document, packed
// into a valid image, read with a fuzzed key script.
//
// The input: one byte of settings, the key script up to the first NUL byte,
// then the document's text. The settings choose the stored screen path, the
// video mode the machine reports, the text colour, a title, and whether the
// clock starts just before midnight.
//
// What must hold: a packed text always loads; the viewer ends or stops at the
// end of the script without a fault of memory or arithmetic and within the
// fuzzer's time limit; no command runs (the refusing policy, and the host
// aborts if one is started anyway); files go only to a scratch folder
// (scratch_host.h).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/document_image.h"
#include "document/image_layout.h"
#include "document/packer.h"
#include "fuzz_check.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "scratch_host.h"
#include "viewer/run.h"

namespace {

using namespace foliant;

// More time than this makes a slide show step so often that an input takes
// long; the clock's own limits are tested by the key script fuzzer.
constexpr uint64_t kLongestScript = 4000;

constexpr uint8_t kVideoModes[] = {platform::kModeColour80, platform::kModeMonochrome,
                                   platform::kModeColour80Grey, 1};
constexpr uint8_t kAttributes[] = {0x1F, 0x07, 0x70, 0x9E, 0x00, 0x4F, 0x1E, 0xF0};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) {
    return 0;
  }
  const uint8_t settings = data[0];
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = rest.find('\0');
  const std::string_view keys = rest.substr(0, split);
  const std::string_view text = split == std::string_view::npos ? "" : rest.substr(split + 1);

  headless::KeyScript script;
  std::string error;
  if (!headless::ParseKeyScript(keys, script, error)) {
    return 0;
  }
  uint64_t total_wait = 0;
  for (const headless::KeyGroup& group : script.groups) {
    total_wait += group.wait_ticks;
  }
  if (total_wait > kLongestScript) {
    return 0;
  }

  document::PackOptions pack;
  pack.text_attribute = kAttributes[settings >> 5];
  if ((settings & 0x08) != 0) {
    pack.title = "Fuzz";
  }
  document::PackResult packed = document::PackImage(
      std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), pack);
  if (!packed.error.empty()) {
    return 0;  // the text does not fit the segment
  }
  packed.file[document::kHeaderSize + document::kDirectVideoField - document::kImageBase] =
      settings & 0x01;
  const document::LoadResult loaded = document::DocumentImage::FromFileBytes(packed.file);
  FOLIANT_FUZZ_CHECK(loaded.image != nullptr);

  headless::HeadlessOptions options;
  options.video_mode = kVideoModes[(settings >> 1) & 0x03];
  options.first_tick = (settings & 0x10) != 0 ? platform::kTicksPerDay - 40 : 0;
  fuzzing::ScratchHost host(std::move(script), options);
  platform::Machine machine(host);
  viewer::ViewerOptions viewer_options;
  viewer_options.commands = output::CommandPolicy::kRefuse;
  viewer::RunViewer(machine, *loaded.image, viewer_options);
  return 0;
}
