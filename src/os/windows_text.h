// Text as Windows takes it: UTF-16 for the wide functions, and the system's
// own words for a failure.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace foliant::os {

// UTF-8 as UTF-16; a byte that starts no valid character becomes U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// UTF-16 as UTF-8; a lone surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);

// What the system says of an error code (GetLastError), in the words of its
// own language, without the full stop and line end it ends with: "Access is
// denied". A code it has no words for is given as a number.
std::string SystemErrorText(uint32_t code);

}  // namespace foliant::os
