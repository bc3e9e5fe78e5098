// Fuzzes the key script parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "hosts/headless/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  foliant::headless::KeyScript script;
  std::string error;
  foliant::headless::ParseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size),
                                    script, error);
  return 0;
}
