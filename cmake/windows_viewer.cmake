# FOLIANT_WINDOWS: the Windows viewer, built with mingw-w64 in a build of its
# own (this same source tree with cmake/toolchains/windows-x86_64.cmake), and
# put beside the Linux viewers in lib/foliant, where `pack --target
# windows-x86_64` finds it. With the tests, that build also makes the tests
# of the Windows parts, which windows_in_wine runs under wine.
find_program(FOLIANT_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT FOLIANT_MINGW_CXX)
  message(FATAL_ERROR "FOLIANT_WINDOWS needs mingw-w64 (apt-get install g++-mingw-w64-x86-64-posix)")
endif()

include(${PROJECT_SOURCE_DIR}/cmake/sub_build.cmake)
set(FOLIANT_WINDOWS_BUILD_DIR ${PROJECT_BINARY_DIR}/windows)
set(windows_built_viewer ${FOLIANT_WINDOWS_BUILD_DIR}/src/viewer-windows-x86_64.exe)
set(FOLIANT_WINDOWS_VIEWER ${PROJECT_BINARY_DIR}/lib/foliant/viewer-windows-x86_64.exe)
set(FOLIANT_WINDOWS_OS_TEST ${FOLIANT_WINDOWS_BUILD_DIR}/tests/windows/windows_os_test.exe)
ExternalProject_Add(foliant_windows_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${FOLIANT_WINDOWS_BUILD_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/windows-x86_64.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DFOLIANT_WERROR=${FOLIANT_WERROR}
    -DFOLIANT_TESTS=${FOLIANT_TESTS}
  BUILD_ALWAYS ON
  INSTALL_COMMAND ${CMAKE_COMMAND} -E copy_if_different ${windows_built_viewer}
                  ${FOLIANT_WINDOWS_VIEWER}
  BUILD_BYPRODUCTS ${windows_built_viewer} ${FOLIANT_WINDOWS_OS_TEST})
foliant_configure_afresh(foliant_windows_build
  ${PROJECT_SOURCE_DIR}/cmake/toolchains/windows-x86_64.cmake)
install(PROGRAMS ${FOLIANT_WINDOWS_VIEWER} DESTINATION lib/foliant)
