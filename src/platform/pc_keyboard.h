// The keys of a US PC keyboard: character and scan code of every typable key.
#pragma once

#include <optional>
#include <string_view>

#include "platform/machine_types.h"

namespace foliant::platform {

// The key that types a printable ASCII character (20h-7Eh), with its scan code.
std::optional<Key> KeyForCharacter(char character);

// Ctrl or Alt with a letter (either case): the letter's scan code, with the
// character 01h-1Ah for Ctrl and 00h for Alt.
std::optional<Key> CtrlKey(char letter);
std::optional<Key> AltKey(char letter);

// A named key: Esc Enter Tab Bksp Space Up Down Left Right PgUp PgDn Home End
// Ins Del F1 ... F10.
std::optional<Key> NamedKey(std::string_view name);

struct Modifiers {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
};

// A function key (F1-F10) or a grey key (the cursor keys, Home, End, PgUp,
// PgDn, Insert, Delete) held with Shift, Ctrl or Alt, as the PC gives it. As
// on the PC, Alt counts before Ctrl and Ctrl before Shift; a combination the
// PC has no key for gives nothing, and so does a modifier on any other key.
std::optional<Key> ModifiedKey(Key base, Modifiers modifiers);

// Alt with a printable key: the letters and the digit row (1-9, 0, - and =),
// as the PC gives them.
std::optional<Key> AltCharacterKey(char character);

}  // namespace foliant::platform
