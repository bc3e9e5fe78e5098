// Where the fields of a document image lie in its 64 KB segment.
#pragma once

#include <array>
#include <cstdint>

namespace foliant::document {

inline constexpr uint32_t kSegmentSize = 0x10000;
inline constexpr uint32_t kHeaderSize = 64;    // the executable header before the image on disk
inline constexpr uint32_t kImageBase = 0x100;  // the image is loaded after the program prefix

inline constexpr uint16_t kEntryCode = 0x100;
inline constexpr uint16_t kEntryCodeSize = 14;
inline constexpr uint16_t kBanner = 0x10E;
inline constexpr uint16_t kPressKeyMessage = 0x293;
inline constexpr uint16_t kPressKeyMessageSize = 35;
inline constexpr uint16_t kWrongModeMessage = 0x2B6;
inline constexpr uint16_t kWrongModeMessageSize = 41;
inline constexpr uint16_t kScreenSegmentField = 0x2DF;
inline constexpr uint16_t kStatusPortField = 0x2E1;
inline constexpr uint16_t kCellOffsetField = 0x2E3;
inline constexpr uint16_t kDirectVideoField = 0x2EB;
inline constexpr uint16_t kTextAttributeField = 0x100D;
inline constexpr uint16_t kStatusLineField = 0x100E;
inline constexpr uint16_t kStatusLineSize = 80;
inline constexpr uint16_t kScanTableField = 0x1085;
inline constexpr uint16_t kScanTableSize = 15;
inline constexpr uint16_t kTitleLineField = 0x1095;
inline constexpr uint16_t kTitleLineSize = 81;
inline constexpr uint16_t kTextLengthField = 0x11D7;
inline constexpr uint16_t kEntryCountField = 0x11D9;
inline constexpr uint16_t kLineTableField = 0x11DB;
inline constexpr uint16_t kStackTop = 0x15DB;
inline constexpr uint16_t kTextStart = 0x1768;

// The most bytes of text and line table that fit after the text start.
inline constexpr uint32_t kRoomForDocument = kSegmentSize - kTextStart;

// The scan codes of the keys that select the viewer's actions, in action order.
inline constexpr std::array<uint8_t, kScanTableSize> kStandardScanTable{
    0x4B, 0x4D, 0x47, 0x4F, 0x01, 0x49, 0x51, 0x50, 0x48, 0x14, 0x21, 0x2E, 0x31, 0x1F, 0x16};

}  // namespace foliant::document
