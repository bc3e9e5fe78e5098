// The keyboard firmware's type-ahead buffer: a fixed ring of keys.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "platform/machine_types.h"

namespace foliant::platform {

class KeyBuffer {
 public:
  static constexpr std::size_t kCapacity = 64;

  bool Empty() const { return count_ == 0; }
  bool Full() const { return count_ == kCapacity; }
  std::size_t Size() const { return count_; }

  // Adds a key at the back; a full buffer drops it, as the firmware does.
  bool Push(Key key) {
    if (Full()) {
      return false;
    }
    keys_[(head_ + count_) % kCapacity] = key;
    ++count_;
    return true;
  }

  std::optional<Key> Front() const {
    if (Empty()) {
      return std::nullopt;
    }
    return keys_[head_];
  }

  std::optional<Key> Pop() {
    std::optional<Key> key = Front();
    if (key) {
      head_ = (head_ + 1) % kCapacity;
      --count_;
    }
    return key;
  }

  void Clear() {
    head_ = 0;
    count_ = 0;
  }

 private:
  std::array<Key, kCapacity> keys_{};
  std::size_t head_ = 0;
  std::size_t count_ = 0;
};

}  // namespace foliant::platform
