# foliant_musl_folders(COMPILER ARCH SYSROOT): the folders that a program of
# a musl build is compiled and linked with, set in the caller's scope:
#   musl_include  musl-dev's headers, in SYSROOT (/ for this machine's own)
#   musl_lib      musl-dev's start files and libc.a
#   gcc_include   the compiler's own headers (stddef.h, the intrinsics)
#   gcc_lib       the compiler's run-time files (crtbegin.o, libgcc.a, and
#                 g++'s libstdc++.a)
# Used by the viewers' toolchain (cmake/musl/toolchain.cmake) and by the
# build of tinfo for them (cmake/viewers.cmake).
function(foliant_musl_folders compiler arch sysroot)
  set(musl_include ${sysroot}/usr/include/${arch}-linux-musl PARENT_SCOPE)
  set(musl_lib ${sysroot}/usr/lib/${arch}-linux-musl PARENT_SCOPE)
  execute_process(COMMAND ${compiler} -print-file-name=include
                  OUTPUT_VARIABLE include OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
  execute_process(COMMAND ${compiler} -print-libgcc-file-name
                  OUTPUT_VARIABLE libgcc OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR NOT EXISTS "${libgcc}")
    message(FATAL_ERROR "${compiler} does not run, or has no libgcc.a")
  endif()
  get_filename_component(folder ${libgcc} DIRECTORY)
  set(gcc_include ${include} PARENT_SCOPE)
  set(gcc_lib ${folder} PARENT_SCOPE)
endfunction()
