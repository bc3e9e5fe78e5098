// Fuzzes the image loader and, for every image it accepts, the viewer: the
// first page, paging, scrolling and sideways moves on the headless machine.
#include <cstddef>
#include <cstdint>
#include <span>

#include "document/document_image.h"
#include "hosts/headless/headless_host.h"
#include "hosts/headless/key_script.h"
#include "platform/machine.h"
#include "viewer/run.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace foliant;
  document::LoadResult loaded = document::DocumentImage::FromFileBytes(std::span(data, size));
  if (!loaded.image) {
    return 0;
  }
  headless::KeyScript script;
  std::string error;
  headless::ParseKeyScript("PgDn Down Down Right Right Up End Home PgUp Left F1 F3 wait:40 Esc",
                           script, error);
  headless::HeadlessHost host(std::move(script), {});
  platform::Machine machine(host);
  viewer::ViewerOptions options;
  options.commands = output::CommandPolicy::kRefuse;
  viewer::RunViewer(machine, *loaded.image, options);
  return 0;
}
