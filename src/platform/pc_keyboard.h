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

}  // namespace foliant::platform
