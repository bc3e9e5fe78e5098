// The Windows API, as every Windows source of Foliant includes it.
//
// windows.h names its functions through macros that pick the ANSI or the
// wide form (CreateFile is CreateFileW); one of them would rename the
// machine's own Files::CreateFile wherever both are seen. Foliant calls the
// wide forms by their full names, so the macro is taken away here.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef CreateFile
