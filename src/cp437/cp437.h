// Code page 437, the PC's character set: its glyphs as Unicode, and UTF-8
// both ways. The machine's hosts show cells with it; the packer converts
// today's texts with it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace foliant::cp437 {

// The control codes that a text's readers act on (the machine's console has
// its own, in platform/machine_types.h, since the machine links nothing).
inline constexpr uint8_t kTab = 0x09;
inline constexpr uint8_t kLineFeed = 0x0A;
inline constexpr uint8_t kCarriageReturn = 0x0D;

// The glyph a PC shows for a character code; code 0 shows as a space.
char32_t Cp437Glyph(uint8_t code);

// The character code 80h-FFh whose glyph is a code point, if there is one:
// what a character typed beyond ASCII stands for on the PC.
std::optional<uint8_t> Cp437CodeOf(char32_t code_point);

// The character code that shows a code point in a document's text: ASCII as
// it is, then any code whose glyph it is (the PC's symbols for 01h-1Fh and
// 7Fh included), but never the tab or a line end, which a text's reader would
// take as such.
std::optional<uint8_t> Cp437TextCodeOf(char32_t code_point);

// Appends a code point as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
void AppendCp437AsUtf8(std::string& out, uint8_t code);

// A text for a printer that reads UTF-8: each byte as the glyph the screen
// shows for it, except the controls a printer acts on in plain text (CR, LF,
// tab and form feed), which stay controls.
std::string PrintableUtf8(std::span<const uint8_t> bytes);

struct Utf8Character {
  char32_t code_point;
  std::size_t length;  // bytes, 1 to 4
};

// The well-formed UTF-8 character at `at`, if there is one.
std::optional<Utf8Character> DecodeUtf8(std::span<const uint8_t> text, std::size_t at);

}  // namespace foliant::cp437
