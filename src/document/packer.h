// The conversion step: a plain text file into a document image.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace foliant::document {

struct PackOptions {
  std::string title;                // at most 80 bytes, centred in the title bar
  uint8_t text_attribute = 0x1F;    // bright white on blue
  std::vector<std::string> notice;  // the notice lines of the banner
};

struct PackResult {
  std::vector<uint8_t> file;  // the header and the image, when error is empty
  std::string error;
  int lines_that_fit = 0;  // when the text is too large: how many of its first lines would fit
};

// Line ends become CR LF (LF or CR LF in the input; a lone CR stays in its line),
// and a last line without an end gets one.
std::vector<uint8_t> NormaliseLineEnds(std::span<const uint8_t> text);

// Whether a text (its line ends normalised as packing does) and its line
// table fit a document.
bool FitsADocument(std::span<const uint8_t> text);

PackResult PackImage(std::span<const uint8_t> text, const PackOptions& options);

}  // namespace foliant::document
