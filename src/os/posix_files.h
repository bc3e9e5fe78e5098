// Files for the DOS file services, on POSIX descriptors.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace foliant::os {

// Create (replace) a file; -1 on failure.
int PosixCreateFile(const std::string& path);
// Open an existing file for writing from its start, without shortening it; -1 on failure.
int PosixOpenFile(const std::string& path);
// One write, retried on EINTR; the count written or -1.
long PosixWrite(int descriptor, std::span<const uint8_t> bytes);
void PosixClose(int descriptor);

}  // namespace foliant::os
