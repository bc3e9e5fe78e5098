// The viewer's own document slot, found as every command finds the slot of a
// bound executable: through the program headers the loader mapped, the note
// that names the slot and the loaded segments (document/elf_file.h). The
// kernel maps the slot with the program, so no file is read.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace foliant::reader {

// The slot's bytes as mapped; none, with the reason, when the program's
// headers do not lead to it.
std::optional<std::span<const uint8_t>> OwnSlot(std::string& error);

}  // namespace foliant::reader
