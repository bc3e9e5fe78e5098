// The names of glibc's that Debian's libstdc++ headers, configured for
// glibc, use; given to every source of a musl build (cmake/musl/toolchain.cmake).
// They let the headers compile: what a program calls of them must exist in
// musl (src/reader/musl_runtime.cpp adds the rest), or the link fails.
#pragma once

#ifndef __GLIBC_PREREQ
#define __GLIBC_PREREQ(major, minor) 0
#endif

#ifdef __cplusplus
#include <pthread.h>
#include <time.h>

struct __locale_struct;
typedef struct __locale_struct* __locale_t;

// The character classes of glibc's <ctype.h>, which <bits/ctype_base.h>
// names (every C++ source sees it, through <memory> and <ostream>).
enum {
  _ISupper = 1 << 8,
  _ISlower = 1 << 9,
  _ISalpha = 1 << 10,
  _ISdigit = 1 << 11,
  _ISxdigit = 1 << 12,
  _ISspace = 1 << 13,
  _ISprint = 1 << 14,
  _ISgraph = 1 << 15,
  _ISblank = 1 << 0,
  _IScntrl = 1 << 1,
  _ISpunct = 1 << 2,
  _ISalnum = 1 << 3,
};

extern "C" int pthread_cond_clockwait(pthread_cond_t*,
                                      pthread_mutex_t*,
                                      clockid_t,
                                      const struct timespec*);
#endif
