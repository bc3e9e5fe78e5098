// How a document image is bound to the viewer: a fixed-size, page-aligned slot
// in a loadable section of the executable, which `pack` fills in a copy of the
// program. The kernel maps the slot with the rest of the program, so a bound
// executable has its document without reading any file, and stripping,
// execute-only permissions or a copy through a pipe leave it in place.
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
// The Windows viewer's section: the PE section table keeps eight bytes of a
// name.
inline constexpr const char* kPeSlotSectionName = ".foldoc";
inline constexpr std::size_t kSlotSize = 0x10000;
inline constexpr std::size_t kSlotAlignment = 4096;
inline constexpr std::size_t kSlotHeaderSize = 32;
inline constexpr std::size_t kLargestImageFile = kHeaderSize + kSegmentSize - kImageBase;
static_assert(kSlotHeaderSize + kLargestImageFile <= kSlotSize);

// The slot header: the marker, then the size of the image file that follows
// and its complement. The program as built carries an empty slot: size 0.
inline constexpr std::array<uint8_t, kSlotHeaderSize> kEmptySlotHeader{
    'F', 'o', 'l', 'i', 'a', 'n', 't', ' ', 'd',  'o',  'c',  'u',
    'm', 'e', 'n', 't', 0,   0,   0,   0,   0xFF, 0xFF, 0xFF, 0xFF};

enum class SlotState : uint8_t {
  kEmpty,    // the plain program: no document bound
  kBound,    // a document's image file
  kDamaged,  // neither: the program was changed after it was built or packed
};

struct SlotContents {
  SlotState state = SlotState::kDamaged;
  std::span<const uint8_t> image_file;  // when bound: a view into the slot
  std::string error;                    // when damaged: what is wrong
};

// What a slot holds; the image file is not checked here (the loader does that).
SlotContents ReadSlot(std::span<const uint8_t> slot);

// Writes an image file into a slot of kSlotSize bytes (the rest zeroed);
// false when the slot is of another size or the file does not fit.
bool FillSlot(std::span<uint8_t> slot, std::span<const uint8_t> image_file);

}  // namespace foliant::document
