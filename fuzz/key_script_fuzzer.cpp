// Fuzzes the key script parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  foliant::platform::KeyScript script;
  std::string error;
  foliant::platform::ParseKeyScript(
      std::string_view(reinterpret_cast<const char*>(data), size), script, error);
  return 0;
}
