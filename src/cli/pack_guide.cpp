// Packs the built-in guide when the program is built: pack_guide TEXT IMAGE.
// The program then carries the guide as an image, checked by the same loader
// as any other, and packs nothing when it shows it.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "document/packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pack_guide TEXT IMAGE\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> text((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (!in.is_open() || in.bad()) {
    std::cerr << "pack_guide: cannot read " << argv[1] << "\n";
    return 1;
  }
  foliant::document::PackOptions options;
  options.title = "Foliant: the guide";
  options.text_attribute = 0x1F;
  options.notice = {"The built-in guide to Foliant."};
  const foliant::document::PackResult packed = foliant::document::PackImage(text, options);
  if (!packed.error.empty()) {
    std::cerr << "pack_guide: " << argv[1] << ": " << packed.error << "\n";
    return 1;
  }
  const std::string output = argv[2];
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.file.data()),
              static_cast<std::streamsize>(packed.file.size()));
    if (!out.flush()) {
      std::cerr << "pack_guide: cannot write " << temporary << "\n";
      return 1;
    }
  }
  return std::rename(temporary.c_str(), output.c_str()) == 0 ? 0 : 1;
}
