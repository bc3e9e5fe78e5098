# The viewers of packed documents, one for each Linux target in
# FOLIANT_VIEWERS: each a build of this source tree of its own, with musl and
# Debian's g++ (cmake/musl/toolchain.cmake), linked statically with ncurses'
# tinfo built for it from Debian's source package. Everything is fetched with
# apt into the build tree (cmake/musl/debian_fetch.sh) and built there; the
# viewers land in lib/foliant, where pack finds them. A build for another
# machine (aarch64 here) also makes the foliant program for it, which the
# tests run under qemu (FOLIANT_FOREIGN_TOOL_aarch64, in that build's tree).
#
# FOLIANT_VIEWERS_FROM, a folder holding the viewers of another build of this
# tree (a sanitized build takes the optimised build's), copies them instead.
include(${PROJECT_SOURCE_DIR}/cmake/sub_build.cmake)
include(${PROJECT_SOURCE_DIR}/cmake/musl/musl_folders.cmake)
set(viewers_dir ${PROJECT_BINARY_DIR}/lib/foliant)
set(fetch ${PROJECT_SOURCE_DIR}/cmake/musl/debian_fetch.sh)
set(work ${PROJECT_BINARY_DIR}/viewers)
set(FOLIANT_VIEWER_FILES)

if(FOLIANT_VIEWERS_FROM)
  foreach(target IN LISTS FOLIANT_VIEWERS)
    list(APPEND FOLIANT_VIEWER_FILES ${viewers_dir}/viewer-${target})
  endforeach()
  add_custom_command(OUTPUT ${FOLIANT_VIEWER_FILES}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${viewers_dir}
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${FOLIANT_VIEWERS_FROM} ${viewers_dir}
    COMMENT "Taking the viewers of ${FOLIANT_VIEWERS_FROM}")
  add_custom_target(foliant_viewers ALL DEPENDS ${FOLIANT_VIEWER_FILES})
  return()
endif()

# ncurses' source, as Debian patches it.
set(ncurses_source ${work}/ncurses-source)
add_custom_command(OUTPUT ${ncurses_source}/configure
  COMMAND sh ${fetch} ${work}/apt source ncurses ${ncurses_source}
  DEPENDS ${fetch}
  COMMENT "Fetching ncurses' source package from Debian")
add_custom_target(foliant_ncurses_source DEPENDS ${ncurses_source}/configure)

set(viewer_targets)
foreach(target IN LISTS FOLIANT_VIEWERS)
  string(REGEX REPLACE "^linux-" "" arch ${target})
  if(NOT arch MATCHES "^(x86_64|aarch64)$")
    message(FATAL_ERROR "FOLIANT_VIEWERS: no musl build for ${target}")
  endif()
  set(debian_arch ${arch})
  if(arch STREQUAL "x86_64")
    set(debian_arch amd64)
  elseif(arch STREQUAL "aarch64")
    set(debian_arch arm64)
  endif()
  set(emulator "")
  if(arch STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
    # This machine's own musl-dev, and its gcc.
    set(sysroot /)
    set(cc gcc)
    set(sysroot_step)
  else()
    # musl-dev of the target, unpacked into a folder of the build, and its
    # cross compiler; the build-time tools of that build run under qemu.
    set(sysroot ${work}/sysroot-${arch})
    set(cc ${arch}-linux-gnu-gcc)
    find_program(FOLIANT_QEMU_${arch} qemu-${arch}-static REQUIRED)
    set(emulator ${FOLIANT_QEMU_${arch}})
  endif()
  foliant_musl_folders(${cc} ${arch} ${sysroot})
  if(NOT arch STREQUAL CMAKE_HOST_SYSTEM_PROCESSOR)
    add_custom_command(OUTPUT ${musl_lib}/libc.a
      COMMAND sh ${fetch} ${work}/apt binary ${debian_arch} ${sysroot} musl-dev musl
      DEPENDS ${fetch}
      COMMENT "Fetching musl for ${arch} from Debian")
    add_custom_target(foliant_sysroot_${arch} DEPENDS ${musl_lib}/libc.a)
    set(sysroot_step foliant_sysroot_${arch})
  endif()

  # tinfo alone, for musl, small: every function in a section of its own,
  # so that the link keeps only what the viewer calls, no unwind tables (no
  # exception passes through it), code for fixed addresses. gcc is given
  # musl's headers, and configure's test programs musl's start files and
  # libraries, linked statically as the viewers are.
  set(tinfo ${work}/tinfo-${arch})
  ExternalProject_Add(foliant_tinfo_${arch}
    SOURCE_DIR ${ncurses_source}
    BINARY_DIR ${tinfo}/build
    INSTALL_DIR ${tinfo}
    DOWNLOAD_COMMAND ""
    CONFIGURE_COMMAND ${CMAKE_COMMAND} -E env CC=${cc}
      "CPPFLAGS=-nostdinc -isystem${musl_include} -isystem${gcc_include}"
      "CFLAGS=-Os -ffunction-sections -fdata-sections -fno-asynchronous-unwind-tables -fno-unwind-tables -fno-pie"
      "LDFLAGS=-static -nostdlib ${musl_lib}/crt1.o ${musl_lib}/crti.o ${gcc_lib}/crtbegin.o"
      "LIBS=-Wl,--start-group ${musl_lib}/libc.a ${gcc_lib}/libgcc.a ${gcc_lib}/libgcc_eh.a -Wl,--end-group ${gcc_lib}/crtend.o ${musl_lib}/crtn.o"
      <SOURCE_DIR>/configure --host=${arch}-linux-musl --build=${CMAKE_HOST_SYSTEM_PROCESSOR}-linux-gnu
      --with-build-cc=gcc --prefix=<INSTALL_DIR> --without-shared --with-normal --without-debug
      --without-profile --without-cxx --without-cxx-binding --without-ada --without-tests
      --without-progs --without-manpages --disable-db-install --without-gpm --disable-termcap
      --with-termlib=tinfo --with-default-terminfo-dir=/etc/terminfo
      "--with-terminfo-dirs=/etc/terminfo:/lib/terminfo:/usr/share/terminfo"
      --disable-root-environ --enable-const --with-xterm-kbs=del --disable-stripping
      --disable-pc-files --enable-overwrite
    BUILD_COMMAND make -s -C include COMMAND make -s -C ncurses ../lib/libtinfo.a
    INSTALL_COMMAND make -s -C include install
      COMMAND ${CMAKE_COMMAND} -E copy lib/libtinfo.a <INSTALL_DIR>/lib/libtinfo.a
    BUILD_BYPRODUCTS ${tinfo}/lib/libtinfo.a
    LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON
    DEPENDS foliant_ncurses_source ${sysroot_step})
  # Built again from nothing when what configures it changes (its flags
  # here, musl, the source): ncurses' makefiles do not follow their flags.
  ExternalProject_Add_Step(foliant_tinfo_${arch} forget
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${tinfo}/build
    COMMAND ${CMAKE_COMMAND} -E make_directory ${tinfo}/build
    WORKING_DIRECTORY ${work}
    DEPENDEES patch
    DEPENDERS configure
    DEPENDS ${CMAKE_CURRENT_LIST_FILE} ${ncurses_source}/configure ${musl_lib}/libc.a
    COMMENT "Starting the build of tinfo for ${arch} afresh")

  # The viewer (and, for another machine, the whole program too).
  set(build ${work}/build-${arch})
  set(outputs ${viewers_dir}/viewer-${target})
  set(copy ${CMAKE_COMMAND} -E copy ${build}/lib/foliant/viewer-${target} ${viewers_dir}/)
  set(viewer_only ON)
  if(emulator)
    # The tests run it in its own build tree, where its pack finds its viewer.
    set(viewer_only OFF)
    list(APPEND outputs ${build}/src/foliant)
    set(FOLIANT_FOREIGN_TOOL_${arch} ${build}/src/foliant)
    set(FOLIANT_FOREIGN_EMULATOR_${arch} ${emulator})
  endif()
  ExternalProject_Add(foliant_viewer_${arch}
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${build}
    CMAKE_GENERATOR Ninja
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/musl/toolchain.cmake
      -DFOLIANT_MUSL_ARCH=${arch}
      -DFOLIANT_MUSL_SYSROOT=${sysroot}
      -DFOLIANT_MUSL_EMULATOR=${emulator}
      -DFOLIANT_TINFO=${tinfo}/lib/libtinfo.a
      -DFOLIANT_TERM_H_DIR=${tinfo}/include
      -DCMAKE_BUILD_TYPE=MinSizeRel
      "-DCMAKE_CXX_FLAGS_MINSIZEREL=-Oz -DNDEBUG"
      -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=ON
      -DFOLIANT_WERROR=${FOLIANT_WERROR}
      -DFOLIANT_TESTS=OFF
      -DFOLIANT_WEB=OFF
      -DFOLIANT_VIEWER_ONLY=${viewer_only}
      -DFOLIANT_VIEWERS=
    BUILD_ALWAYS ON
    INSTALL_COMMAND ${CMAKE_COMMAND} -E make_directory ${viewers_dir} COMMAND ${copy}
    BUILD_BYPRODUCTS ${outputs}
    DEPENDS foliant_tinfo_${arch})
  foliant_configure_afresh(foliant_viewer_${arch} ${PROJECT_SOURCE_DIR}/cmake/musl/toolchain.cmake
    ${PROJECT_SOURCE_DIR}/cmake/musl/musl_folders.cmake)
  list(APPEND FOLIANT_VIEWER_FILES ${outputs})
  list(APPEND viewer_targets foliant_viewer_${arch})
endforeach()
add_custom_target(foliant_viewers ALL DEPENDS ${viewer_targets})
