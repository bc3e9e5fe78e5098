// How a document image is bound to a viewer: a fixed-size, page-aligned slot
// in a loaded segment of the executable, which `pack` fills in a copy of the
// viewer. The kernel maps the slot with the rest of the program, so a bound
// executable has its document without reading any file, and stripping,
// execute-only permissions or a copy through a pipe leave it in place.
//
// The viewer names its slot's address in a note (kSlotNoteName), which the
// loader maps with the program headers; the viewer and every command find
// the slot through that note and the loaded segments (document/elf_file.h),
// so what a command reads is what the file shows when it runs.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "document/image_layout.h"

namespace foliant::document {

// The section that holds the slot, and the slot's size: its header, then room
// for the largest image file (the 64-byte header and a full segment after the
// program prefix), rounded up to whole pages.
inline constexpr const char* kSlotSectionName = ".foliant.document";
inline constexpr std::size_t kSlotSize = 0x10000;
inline constexpr std::size_t kSlotAlignment = 4096;
inline constexpr std::size_t kSlotHeaderSize = 32;
inline constexpr std::size_t kLargestImageFile = kHeaderSize + kSegmentSize - kImageBase;
static_assert(kSlotHeaderSize + kLargestImageFile <= kSlotSize);

// The note that names the slot: name "Foliant", this type, and the slot's
// virtual address as 8 little-endian bytes.
inline constexpr char kSlotNoteName[] = "Foliant";
inline constexpr uint32_t kSlotNoteType = 1;

// The slot header: the marker, the size of the image file that follows and
// its complement, the CRC-32 of the image file, and four zero bytes. The
// viewer as built carries an empty slot: size 0 (whose CRC-32 is 0).
inline constexpr std::array<uint8_t, kSlotHeaderSize> kEmptySlotHeader{
    'F', 'o', 'l', 'i', 'a', 'n', 't', ' ', 'd',  'o',  'c',  'u',
    'm', 'e', 'n', 't', 0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr std::size_t kSlotMarkerSize = 16;

// The two ways a slot has been laid out and found. Documents packed before
// the viewer had a program of its own are copies of the whole foliant
// program: their slot, in a loaded section of its own, is named by no note,
// and its header has zeros where the CRC-32 now is (the rest as above).
enum class SlotFormat : uint8_t {
  kNoted,  // named by the viewer's note; its image checked by its CRC-32
  kOlder,  // no note, no CRC-32: the one slot whose marker starts a page of
           // the loaded segments' file parts
};

enum class SlotState : uint8_t {
  kEmpty,    // the viewer as built: no document bound
  kBound,    // a document's image file, whole
  kDamaged,  // neither: the file was changed after it was built or packed
};

struct SlotContents {
  SlotState state = SlotState::kDamaged;
  std::span<const uint8_t> image_file;  // when bound: a view into the slot
  std::string error;                    // when damaged: what is wrong
};

// An executable's document slot, found as its loader maps the file.
struct LoadedSlot {
  uint16_t machine = 0;  // the executable's machine type
  uint64_t offset = 0;   // the slot's place in the file
  SlotFormat format = SlotFormat::kNoted;
};

// The CRC-32 of zlib and PNG (polynomial EDB88320h, reflected, inverted).
uint32_t Crc32(std::span<const uint8_t> bytes);

// What a slot holds. A bound slot's image file matches its CRC-32 and the
// rest of the slot is zero, so a changed byte anywhere in the slot is caught;
// the image's own fields are checked by the loader (document_image.h). A
// slot of the older format has no CRC-32: its header and the zeros after
// its image are checked, its image only by the loader.
SlotContents ReadSlot(std::span<const uint8_t> slot, SlotFormat format = SlotFormat::kNoted);

// Writes an image file into a slot of kSlotSize bytes (the rest zeroed);
// false when the slot is of another size or the file does not fit.
bool FillSlot(std::span<uint8_t> slot, std::span<const uint8_t> image_file);

}  // namespace foliant::document
