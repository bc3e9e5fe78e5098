// Packs the built-in guide when the program is built: pack_guide TEXT IMAGE.
// The program then carries the guide as an image, checked by the same loader
// as any other, and packs nothing when it shows it.
// It uses stdio, not iostreams: a musl build runs it too (cmake/musl).
#include <cstdio>
#include <string>
#include <vector>

#include "document/packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: pack_guide TEXT IMAGE\n", stderr);
    return 2;
  }
  std::vector<uint8_t> text;
  std::FILE* in = std::fopen(argv[1], "rb");
  if (in != nullptr) {
    uint8_t buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
      text.insert(text.end(), buffer, buffer + got);
    }
  }
  if (in == nullptr || std::ferror(in) != 0) {
    std::fprintf(stderr, "pack_guide: cannot read %s\n", argv[1]);
    return 1;
  }
  std::fclose(in);
  foliant::document::PackOptions options;
  options.title = "Foliant: the guide";
  options.text_attribute = 0x1F;
  options.notice = {"The built-in guide to Foliant."};
  const foliant::document::PackResult packed = foliant::document::PackImage(text, options);
  if (!packed.error.empty()) {
    std::fprintf(stderr, "pack_guide: %s: %s\n", argv[1], packed.error.c_str());
    return 1;
  }
  const std::string output = argv[2];
  const std::string temporary = output + ".tmp";
  std::FILE* out = std::fopen(temporary.c_str(), "wb");
  const bool written = out != nullptr && std::fwrite(packed.file.data(), 1, packed.file.size(),
                                                     out) == packed.file.size();
  if (out == nullptr || std::fclose(out) != 0 || !written) {
    std::fprintf(stderr, "pack_guide: cannot write %s\n", temporary.c_str());
    return 1;
  }
  return std::rename(temporary.c_str(), output.c_str()) == 0 ? 0 : 1;
}
