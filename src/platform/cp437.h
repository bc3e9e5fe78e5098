// Code page 437 glyphs as Unicode, and UTF-8 output of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace foliant::platform {

// The glyph a PC shows for a character code; code 0 shows as a space.
char32_t Cp437Glyph(uint8_t code);

// The character code 80h-FFh whose glyph is a code point, if there is one:
// what a character typed beyond ASCII stands for on the PC.
std::optional<uint8_t> Cp437CodeOf(char32_t code_point);

// Appends a code point below 10000h as UTF-8.
void AppendUtf8(std::string& out, char32_t code_point);
void AppendCp437AsUtf8(std::string& out, uint8_t code);

// A text for a printer that reads UTF-8: each byte as the glyph the screen
// shows for it, except the controls a printer acts on in plain text (CR, LF,
// tab and form feed), which stay controls.
std::string PrintableUtf8(std::span<const uint8_t> bytes);

}  // namespace foliant::platform
