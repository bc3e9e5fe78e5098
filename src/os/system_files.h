// The files of the system the program is built for: on POSIX descriptors
// (os/posix_files.h), or Windows handles (os/windows_files.h). Both write in
// the same way, nothing lost on the way, and give the same kinds of reason.
#pragma once

#ifdef _WIN32
#include "os/windows_files.h"
#else
#include "os/posix_files.h"
#endif

namespace foliant::os {

#ifdef _WIN32
using SystemFiles = WindowsFiles;
#else
using SystemFiles = PosixFiles;
#endif

}  // namespace foliant::os
