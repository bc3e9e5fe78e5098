// Turns the bytes a terminal sends into the keys a US PC keyboard gives.
//
// Text pasted in bracketed paste mode (between ESC [ 200 ~ and ESC [ 201 ~)
// is text and nothing else: its characters become their keys, and its line
// ends, tabs and other control bytes are dropped, so that a pasted line feed
// never acts as Enter (nor a pasted Esc as Esc) in a prompt.
//
// The decoder knows nothing of terminals or clocks: the host pushes in each
// byte as it is read and tells it how long the line has been quiet, so that a
// lone Esc can be told from the start of a sequence. Tests do the same.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine_types.h"

namespace foliant::terminal {

// A byte sequence a terminal sends for one key.
struct KeySequence {
  std::string bytes;
  platform::Key key;
};

// How long a lone Esc waits for the rest of a sequence unless ESCDELAY says.
inline constexpr int kDefaultEscapeDelayMs = 25;

struct KeyDecoderOptions {
  // The sequences of the terminal's own description. They are tried before
  // the forms that common terminals send whatever their description says
  // (which the decoder reads as control sequences), so a conflict goes the
  // description's way.
  std::vector<KeySequence> described;
  // Bytes that mean Backspace besides 08h and 7Fh (the terminal's erase
  // character, a one-byte Backspace of its description).
  std::vector<uint8_t> backspace_bytes;
  // How long a lone Esc waits for the rest of a sequence.
  int escape_delay_ms = kDefaultEscapeDelayMs;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyDecoderOptions options = {});

  // One byte from the terminal.
  void Add(uint8_t byte);
  void Add(std::string_view bytes);
  // The terminal has sent nothing for `quiet_ms` since the last byte: once
  // that reaches the escape delay, a sequence still incomplete is taken as it
  // stands (a lone Esc is the Esc key; the rest of a broken sequence is dropped).
  void Timeout(int quiet_ms);

  // Whether bytes of an incomplete sequence wait for more (or for a timeout).
  bool Waiting() const { return !pending_.empty(); }
  // Whether the bytes now coming are pasted text.
  bool Pasting() const { return pasting_; }
  int escape_delay_ms() const { return escape_delay_ms_; }

  // The next decoded key, oldest first.
  std::optional<platform::Key> Take();
  bool HasKeys() const { return !keys_.empty(); }
  // Drops the decoded keys; a sequence in progress is kept.
  void DiscardKeys() { keys_.clear(); }

 private:
  // What the front of the pending bytes decodes to.
  enum class Paste : uint8_t { kGoesOn, kStarts, kEnds };
  struct Step {
    bool complete = false;             // false: more bytes are needed
    std::size_t used = 0;              // bytes taken from the front
    std::optional<platform::Key> key;  // none: the bytes are dropped
    Paste paste = Paste::kGoesOn;
  };

  void Decode(bool timed_out);
  Step DecodeFront(std::string_view bytes, bool timed_out) const;
  Step DecodePasted(std::string_view bytes, bool timed_out) const;
  Step DecodeEscape(std::string_view bytes, bool timed_out) const;
  static Step DecodeMouse(std::string_view bytes, bool timed_out);
  static Step DecodeControlSequence(std::string_view bytes, bool timed_out);
  static Step DecodeLinuxFunctionKey(std::string_view bytes, bool timed_out);
  Step DecodeUtf8(std::string_view bytes, bool timed_out) const;
  std::optional<platform::Key> SingleByteKey(uint8_t byte) const;
  // The table's answer: a full match, a wait for more, or no entry at all.
  std::optional<Step> LookUp(std::string_view bytes, bool timed_out) const;

  std::vector<KeySequence> table_;
  std::vector<uint8_t> backspace_bytes_;
  int escape_delay_ms_;
  std::string pending_;
  std::deque<platform::Key> keys_;
  bool pasting_ = false;
};

// The escape delay for an ESCDELAY value (milliseconds), or the default when
// the value is missing or not a number from 0 to 10000.
int EscapeDelayFromEnvironment(const char* value);

}  // namespace foliant::terminal
