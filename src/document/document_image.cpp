/*
 * Turns the bytes of an image file into a DocumentImage, or into an error text that says what is
 * wrong with them. The part after the file header is copied into a 64 KB segment at the offset it
 * is made for, so the 16-bit offsets stored in the image index the segment directly. Check then
 * compares the stored fields with each other and with the bytes present, and only an image that
 * passes is handed out.
 */
#include "document/document_image.h"

#include <algorithm>
#include <cstring>

#include "document/exe_header.h"

namespace foliant::document {

namespace {

bool HasDollar(std::span<const uint8_t> field) {
  return std::find(field.begin(), field.end(), '$') != field.end();
}

}  // namespace

LoadResult DocumentImage::FromFileBytes(std::span<const uint8_t> file_bytes) {
  LoadResult result;
  if (file_bytes.size() < kHeaderSize) {
    result.error = "too short for a document image (" + std::to_string(file_bytes.size()) +
                   " bytes, the header alone takes 64)";
    return result;
  }
  if (std::string header_error = CheckExeHeader(file_bytes); !header_error.empty()) {
    result.error = header_error;
    return result;
  }
  // The size test at the top keeps this subtraction from wrapping below zero.
  const std::size_t image_size = file_bytes.size() - kHeaderSize;
  if (image_size > kSegmentSize - kImageBase) {
    result.error = "image of " + std::to_string(image_size) + " bytes does not fit a 64 KB segment";
    return result;
  }
  // Check reads the messages and fields that lie before the text, so they must all be present
  // before it runs.
  if (image_size < kTextStart - kImageBase) {
    result.error = "truncated image (" + std::to_string(image_size) +
                   " bytes, the fixed fields alone take " +
                   std::to_string(kTextStart - kImageBase) + ")";
    return result;
  }
  std::unique_ptr<DocumentImage> image(new DocumentImage());
  std::memcpy(image->segment_.data() + kImageBase, file_bytes.data() + kHeaderSize, image_size);
  image->image_end_ = static_cast<uint32_t>(kImageBase + image_size);
  result.error = image->Check();
  if (result.error.empty()) {
    // On failure the image pointer stays null and the half-checked image is destroyed on return.
    result.image = std::move(image);
  }
  return result;
}

// Checks every stored count and offset against each other and against the
// bytes that are there, and that every line ends with CR LF.
std::string DocumentImage::Check() {
  if (!HasDollar(WrongModeMessage()) || !HasDollar(PressKeyMessage())) {
    return "a stored message has no '$' end";
  }
  const uint16_t length = Word(kTextLengthField);
  const uint16_t entries = Word(kEntryCountField);
  const uint16_t table = Word(kLineTableField);
  // Kept in 32 bits so that a long text cannot wrap: an end past FFFFh never equals the 16-bit
  // table offset and is refused just below.
  const uint32_t text_end = kTextStart + static_cast<uint32_t>(length);
  if (table != text_end) {
    return "line table offset " + std::to_string(table) + " is not the end of the text (" +
           std::to_string(text_end) + ")";
  }
  if (entries == 0) {
    return "line table has no entries";
  }
  // Each entry takes two bytes. Once this end is known to lie within the segment and the image,
  // the entry reads below stay in bounds.
  const uint32_t table_end = text_end + 2u * entries;
  if (table_end > kSegmentSize) {
    return "text and line table run past the 64 KB segment";
  }
  if (table_end > image_end_) {
    return "truncated image: the line table ends at " + std::to_string(table_end) +
           ", the image at " + std::to_string(image_end_);
  }
  // The image ends with its line table, or with the padding that keeps the
  // end-of-file mark out of its header: exactly that many zero bytes.
  const uint32_t padding = EndOfFilePadding(table_end - kImageBase);
  const bool padded = padding > 0 && image_end_ == table_end + padding &&
                      std::all_of(segment_.begin() + table_end, segment_.begin() + image_end_,
                                  [](uint8_t byte) { return byte == 0; });
  if (table_end < image_end_ && !padded) {
    return "image has " + std::to_string(image_end_ - table_end) +
           " bytes after the end of its line table";
  }
  auto entry = [&](uint32_t i) { return Word(table + 2 * i); };
  // The entries are line boundaries, so n entries describe n - 1 lines. A single entry must be
  // both the start and the end of the text, which makes the text empty and skips the loop below.
  if (entry(0) != kTextStart) {
    return "line table entry 0 is not the start of the text";
  }
  if (entry(entries - 1u) != text_end) {
    return "last line table entry is not the end of the text";
  }
  for (uint32_t i = 1; i < entries; ++i) {
    const uint32_t start = entry(i - 1);
    const uint32_t end = entry(i);
    // A line holds at least its CR LF, so end is at least start + 2 and the reads at end - 2 and
    // end - 1 stay inside the line. With start 300, an end of 301 is refused and 302 is an empty
    // line.
    if (end <= start + 1 || end > text_end) {
      return "line table entry " + std::to_string(i) + " is out of order or out of the text";
    }
    if (segment_[end - 2] != 0x0D || segment_[end - 1] != 0x0A) {
      return "line " + std::to_string(i) + " does not end with CR LF";
    }
    // A CR LF before the line's own end (memchr finds the CRs fast; most
    // lines have none).
    const uint8_t* from = segment_.data() + start;
    const uint8_t* const last = segment_.data() + end - 2;
    while (from < last) {
      const auto* cr = static_cast<const uint8_t*>(
          std::memchr(from, 0x0D, static_cast<std::size_t>(last - from)));
      if (cr == nullptr) {
        break;
      }
      // The search stops before the line's closing CR, so cr[1] is at most that CR and still
      // within the line. A CR without LF after it is allowed, and the search goes on behind it.
      if (cr[1] == 0x0A) {
        return "line " + std::to_string(i) + " holds a line end the line table does not list";
      }
      from = cr + 1;
    }
  }
  // These are set only after every check has passed.
  text_length_ = length;
  text_end_ = text_end;
  table_offset_ = table;
  entries_ = entries;
  return {};
}

}  // namespace foliant::document
