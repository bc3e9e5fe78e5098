// The command escapes (a tilde, a slash and a letter) that documents embed.
#pragma once

#include <cstdint>
#include <span>

#include "document/document_image.h"
#include "document/text_syntax.h"
#include "escapes/flow.h"
#include "escapes/viewer_requests.h"
#include "screen/screen_writer.h"

namespace foliant::escapes {

inline constexpr std::size_t kSearchTextMax = 63;

struct EscapeContext {
  const document::DocumentImage& document;
  screen::ScreenWriter& screen;
  ViewerRequests& requests;
};

// Acts on a command letter met while drawing. `position` is the read position
// just after the letter; the escape may consume more bytes from there.
Flow RunEscape(uint8_t letter, uint32_t& position, EscapeContext& context);

// Copies braced text from `position` (just after the opening brace) into
// `destination` until a closing brace or CR, which is consumed. Bytes beyond
// the destination's size are consumed but not copied. Returns the count copied.
std::size_t CopyBracedText(const document::DocumentImage& document,
                           uint32_t& position,
                           std::span<uint8_t> destination);

}  // namespace foliant::escapes
