# The viewers of packed documents: Debian's g++ 12 and its static libstdc++,
# against musl (Debian's musl-dev, MIT licensed), linked statically to fixed
# addresses. Set by cmake/viewers.cmake for each Linux target:
#   FOLIANT_MUSL_ARCH     x86_64 or aarch64
#   FOLIANT_MUSL_SYSROOT  where musl-dev's files lie: / for this machine's own
#                         (x86-64), or a folder of the build where the arm64
#                         package was unpacked
#   FOLIANT_MUSL_EMULATOR how a program of the target runs here at build time
#                         (qemu-aarch64-static), or empty
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FOLIANT_MUSL_ARCH FOLIANT_MUSL_SYSROOT
    FOLIANT_MUSL_EMULATOR)
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${FOLIANT_MUSL_ARCH})
if(FOLIANT_MUSL_ARCH STREQUAL "aarch64" AND NOT CMAKE_HOST_SYSTEM_PROCESSOR STREQUAL "aarch64")
  set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
else()
  set(CMAKE_CXX_COMPILER g++)
endif()
if(FOLIANT_MUSL_EMULATOR)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FOLIANT_MUSL_EMULATOR})
endif()

include(${CMAKE_CURRENT_LIST_DIR}/musl_folders.cmake)
foliant_musl_folders(${CMAKE_CXX_COMPILER} ${FOLIANT_MUSL_ARCH} ${FOLIANT_MUSL_SYSROOT})
if(NOT EXISTS ${musl_lib}/libc.a)
  message(FATAL_ERROR "musl for ${FOLIANT_MUSL_ARCH} is missing: no ${musl_lib}/libc.a")
endif()

# g++'s C++ headers, before the C library's, as their #include_next needs.
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -xc++ -E -v /dev/null
                OUTPUT_QUIET ERROR_VARIABLE search RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not run")
endif()
string(REGEX MATCH "search starts here:\n(.*)End of search list" search "${search}")
string(REGEX REPLACE "\n +" ";" search "${CMAKE_MATCH_1}")
set(cxx_include)
foreach(folder ${search})
  if(folder MATCHES "c\\+\\+")
    string(STRIP "${folder}" folder)
    list(APPEND cxx_include -isystem ${folder})
  endif()
endforeach()

# libstdc++'s headers were configured for glibc: cmake/musl/glibc_names.h
# gives them the names of glibc's that they use.
# No run-time type information (nothing asks an object for its type or
# casts down; a thrown type is still known to the catch), code for the fixed
# addresses the program is linked to, and no locks around the first use of
# a function's static (these programs run one thread): 14 KB of a viewer.
list(JOIN cxx_include " " cxx_include)
set(CMAKE_CXX_FLAGS_INIT
    "-nostdinc ${cxx_include} -isystem ${musl_include} -isystem ${gcc_include} \
-include ${CMAKE_CURRENT_LIST_DIR}/glibc_names.h -fno-rtti -fno-pie -fno-threadsafe-statics")
# One segment for the headers, the code and the read-only data, and none
# made read-only after the start (musl's static start does not do it), so
# that no page of padding lies between segments (64 KB of it on aarch64).
# musl's start files around g++'s (crtbegin.o, which registers no unwind
# tables: the unwinder finds them through _dl_find_object, in
# src/reader/musl_runtime.cpp, and the table that --eh-frame-hdr makes).
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -no-pie -nostdlib -Wl,--eh-frame-hdr -Wl,-z,noseparate-code -Wl,-z,norelro")
set(CMAKE_CXX_LINK_EXECUTABLE
    "<CMAKE_CXX_COMPILER> <FLAGS> <CMAKE_CXX_LINK_FLAGS> <LINK_FLAGS> ${musl_lib}/crt1.o \
${musl_lib}/crti.o ${gcc_lib}/crtbegin.o <OBJECTS> -o <TARGET> <LINK_LIBRARIES> \
-Wl,--start-group ${gcc_lib}/libstdc++.a ${gcc_lib}/libgcc.a ${gcc_lib}/libgcc_eh.a \
${musl_lib}/libc.a -Wl,--end-group ${gcc_lib}/crtend.o ${musl_lib}/crtn.o")

set(CMAKE_FIND_ROOT_PATH ${FOLIANT_MUSL_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
