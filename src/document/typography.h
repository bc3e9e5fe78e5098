// Today's typography in code page 437: every character a text can hold,
// shown by its code page 437 form when it has one, else by the nearest
// stand-in (a quote for a curly quote, "..." for an ellipsis, a letter
// without its accent), else by '?'.
//
// The stand-ins cover every character of Unicode's Latin-1 Supplement,
// Latin Extended-A, General Punctuation and Box Drawing blocks that code
// page 437 lacks (StandInsAreComplete says so), and the common arrows,
// bullets, symbols and spaces beyond them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace foliant::document {

// The stand-in of a character with no code page 437 form: code page 437
// bytes, one or more, or none for a character that shows as nothing (a
// zero-width space, a direction mark, a soft hyphen). A tilde in it means a
// tilde shown. None for a character without a stand-in, and for one that
// has a code page 437 form of its own.
std::optional<std::string_view> StandIn(char32_t code_point);

// Whether every character of the blocks above has a form or a stand-in.
bool StandInsAreComplete();

// What a tilde in the text is to the reader of the result.
enum class Tildes : uint8_t {
  kRaw,      // a byte like any other: titles and notices, which hold no escapes
  kEscapes,  // the text's own tildes open escapes; a stand-in's tilde is written "~~"
  kShown,    // every tilde is shown: written "~~"
};

// What a conversion did, for its note.
struct ConversionTally {
  int beyond_ascii = 0;  // characters beyond ASCII met (a byte order mark not counted)
  int stand_ins = 0;     // of them, shown by a stand-in
  int unknown = 0;       // of them, shown as '?'
  std::map<char32_t, int> substituted;  // each character given a stand-in, and how often

  // " (N characters beyond ASCII; M by stand-ins such as ' for ’)" and the like.
  std::string Summary() const;
  void Add(const ConversionTally& other);
};

// Appends the code page 437 bytes that show one character: ASCII as it is
// (a tilde as `tildes` says), its code page 437 form, its stand-in, or '?'.
// Tabs and line ends are ASCII and stay themselves.
void AppendShown(char32_t code_point,
                 Tildes tildes,
                 std::vector<uint8_t>& out,
                 ConversionTally& tally);

// Text in UTF-8 converted character by character as AppendShown does; a
// byte that starts no UTF-8 character is taken as code page 437 as it is.
std::vector<uint8_t> Utf8ToCp437(std::string_view utf8, Tildes tildes, ConversionTally& tally);

}  // namespace foliant::document
