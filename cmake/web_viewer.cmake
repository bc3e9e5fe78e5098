# FOLIANT_WEB: the web page's viewer, compiled to WebAssembly by emscripten in
# a build of its own (this same source tree with emscripten's toolchain), then
# compressed and compiled into foliant for `foliant html` and `pack --html`.
# emscripten's toolchain file is looked for at the top (CMakeLists.txt).
if(NOT FOLIANT_EMSCRIPTEN_TOOLCHAIN)
  message(FATAL_ERROR "FOLIANT_WEB needs emscripten (apt-get install emscripten), or "
                      "FOLIANT_EMSCRIPTEN_TOOLCHAIN set to its Emscripten.cmake")
endif()

include(${PROJECT_SOURCE_DIR}/cmake/sub_build.cmake)
set(FOLIANT_PAGE_VIEWER_DIR ${PROJECT_BINARY_DIR}/page-viewer)
set(FOLIANT_PAGE_VIEWER_JS ${FOLIANT_PAGE_VIEWER_DIR}/src/foliant_page_viewer.js)
set(FOLIANT_PAGE_VIEWER_WASM ${FOLIANT_PAGE_VIEWER_DIR}/src/foliant_page_viewer.wasm)
ExternalProject_Add(foliant_page_viewer_build
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${FOLIANT_PAGE_VIEWER_DIR}
  CMAKE_GENERATOR Ninja
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${FOLIANT_EMSCRIPTEN_TOOLCHAIN}
    -DCMAKE_BUILD_TYPE=MinSizeRel
    -DFOLIANT_WERROR=${FOLIANT_WERROR}
    -DFOLIANT_TESTS=OFF
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${FOLIANT_PAGE_VIEWER_JS} ${FOLIANT_PAGE_VIEWER_WASM})
foliant_configure_afresh(foliant_page_viewer_build ${FOLIANT_EMSCRIPTEN_TOOLCHAIN})
