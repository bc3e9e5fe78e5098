# FOLIANT_WINDOWS: the Windows viewer, built with mingw-w64 in a build of its
# own (this same source tree with cmake/toolchains/windows-x86_64.cmake),
# which `pack --target windows-x86_64` copies with a document in its slot.
find_program(FOLIANT_MINGW_CXX x86_64-w64-mingw32-g++-posix)
if(NOT FOLIANT_MINGW_CXX)
  message(FATAL_ERROR "FOLIANT_WINDOWS needs mingw-w64 (apt-get install g++-mingw-w64-x86-64-posix)")
endif()

include(ExternalProject)
set(FOLIANT_WINDOWS_VIEWER_DIR ${PROJECT_BINARY_DIR}/windows-viewer)
set(FOLIANT_WINDOWS_VIEWER_EXE ${FOLIANT_WINDOWS_VIEWER_DIR}/src/foliant_windows_viewer.exe)
ExternalProject_Add(foliant_windows_viewer_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${FOLIANT_WINDOWS_VIEWER_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/toolchains/windows-x86_64.cmake
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DFOLIANT_WERROR=${FOLIANT_WERROR}
    -DFOLIANT_TESTS=OFF
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${FOLIANT_WINDOWS_VIEWER_EXE})
