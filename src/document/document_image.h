// The document image: the text, its line table and its stored settings, in one
// 64 KB segment, checked completely when it is loaded.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "document/image_layout.h"

namespace foliant::document {

class DocumentImage;

struct LoadResult {
  std::unique_ptr<DocumentImage> image;
  std::string error;  // why the bytes are not an image, when image is null
};

class DocumentImage {
 public:
  // Loads an image file's bytes: the 64-byte header, then the image.
  static LoadResult FromFileBytes(std::span<const uint8_t> file_bytes);

  // The raw byte at a segment offset (0 beyond the segment).
  uint8_t Byte(uint32_t offset) const { return offset < kSegmentSize ? segment_[offset] : 0; }
  uint16_t Word(uint32_t offset) const {
    return static_cast<uint16_t>(Byte(offset) | (Byte(offset + 1) << 8));
  }
  // A byte of the text; every offset outside the text reads as CR, so that a
  // reader of a line always meets its end.
  uint8_t TextByte(uint32_t offset) const {
    return offset >= kTextStart && offset < text_end_ ? segment_[offset] : 0x0D;
  }

  uint16_t TextStart() const { return kTextStart; }
  uint32_t TextEnd() const { return text_end_; }
  uint16_t TextLength() const { return text_length_; }
  std::span<const uint8_t> Text() const { return {segment_.data() + kTextStart, text_length_}; }
  int EntryCount() const { return entries_; }
  int LineCount() const { return entries_ - 1; }
  // The offset of line i's first byte, 0 <= i < entries (the last is the text's end).
  uint32_t LineStart(int line) const {
    return Word(table_offset_ + 2u * static_cast<uint32_t>(line));
  }

  uint8_t TextAttribute() const { return Byte(kTextAttributeField); }
  uint8_t DirectVideo() const { return Byte(kDirectVideoField); }
  std::span<const uint8_t> StoredTitleLine() const {
    return Field(kTitleLineField, kTitleLineSize);
  }
  std::span<const uint8_t> StoredStatusLine() const {
    return Field(kStatusLineField, kStatusLineSize);
  }
  std::span<const uint8_t> ScanTable() const { return Field(kScanTableField, kScanTableSize); }
  std::span<const uint8_t> WrongModeMessage() const {
    return Field(kWrongModeMessage, kWrongModeMessageSize);
  }
  std::span<const uint8_t> PressKeyMessage() const {
    return Field(kPressKeyMessage, kPressKeyMessageSize);
  }

 private:
  DocumentImage() = default;
  std::span<const uint8_t> Field(uint32_t offset, uint32_t size) const {
    return {segment_.data() + offset, size};
  }
  std::string Check();

  std::array<uint8_t, kSegmentSize> segment_{};
  uint32_t image_end_ = 0;
  uint32_t text_end_ = 0;
  uint16_t text_length_ = 0;
  uint16_t table_offset_ = 0;
  int entries_ = 0;
};

}  // namespace foliant::document
