// An editable field: a length L, L character bytes and a NUL that always stays.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace foliant::prompts {

class InputField {
 public:
  static constexpr std::size_t kMaxLength = 64;

  explicit InputField(uint8_t length) : length_(std::min<uint8_t>(length, kMaxLength)) {}

  uint8_t length() const { return length_; }
  // The L character bytes (the NUL after them is not part of the span).
  std::span<uint8_t> chars() { return std::span(bytes_).first(length_); }
  std::span<const uint8_t> chars() const { return std::span(bytes_).first(length_); }
  // The bytes from index 0 to L, the terminating NUL included.
  std::span<uint8_t> with_terminator() { return std::span(bytes_).first(length_ + 1u); }

  // The text: the characters before the first NUL.
  std::size_t TextLength() const {
    const auto text = chars();
    return static_cast<std::size_t>(std::find(text.begin(), text.end(), 0) - text.begin());
  }
  std::string Text() const {
    return std::string(reinterpret_cast<const char*>(bytes_.data()), TextLength());
  }
  void Clear() { std::fill(bytes_.begin(), bytes_.end(), 0); }
  // Replaces the whole field: every byte after the text becomes NUL.
  void Assign(std::span<const uint8_t> text) {
    Clear();
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), length_), bytes_.begin());
  }

  bool operator==(const InputField&) const = default;

 private:
  uint8_t length_;
  std::array<uint8_t, kMaxLength + 1> bytes_{};
};

}  // namespace foliant::prompts
