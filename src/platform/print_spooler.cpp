// FIXME: print jobs are still to come; until then no job starts.
#include "platform/print_spooler.h"

namespace foliant::platform {

PrintSpooler::~PrintSpooler() = default;

int PrintSpooler::Open(int) { return -1; }

long PrintSpooler::Write(int, std::span<const uint8_t>) { return -1; }

void PrintSpooler::Close(int) {}

}  // namespace foliant::platform
