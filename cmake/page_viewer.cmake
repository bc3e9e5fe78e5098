# The viewer program of the web page, linked by emscripten (included from
# src/CMakeLists.txt in the emscripten build only).
#
# The viewer waits the way the other hosts' programs do, in calls that return
# when the key or the tick has come. Asyncify lets those calls hand control to
# the browser and come back later, so the viewer compiles unchanged; the one
# import that waits is foliant_browser_yield.
add_executable(foliant_page_viewer browser/page_main.cpp)
target_link_libraries(foliant_page_viewer PRIVATE foliant_viewer foliant_web)
set_target_properties(foliant_page_viewer PROPERTIES SUFFIX ".js")
set(bindings ${PROJECT_SOURCE_DIR}/src/browser/browser_bindings.js)
set_property(TARGET foliant_page_viewer APPEND PROPERTY LINK_DEPENDS ${bindings})
set(exports
  _malloc _free _foliant_load _foliant_run _foliant_key _foliant_click
  _foliant_test_manual_clock _foliant_test_advance _foliant_test_hold_keys
  _foliant_test_release_keys _foliant_test_stop _foliant_test_state)
list(JOIN exports "," exports)
target_link_options(foliant_page_viewer PRIVATE
  -fexceptions
  -sASYNCIFY
  "-sASYNCIFY_IMPORTS=[\"foliant_browser_yield\"]"
  -sASYNCIFY_STACK_SIZE=65536
  -sMODULARIZE
  -sEXPORT_NAME=FoliantViewer
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sDYNAMIC_EXECUTION=0
  "-sEXPORTED_FUNCTIONS=[${exports}]"
  "-sEXPORTED_RUNTIME_METHODS=[\"ccall\",\"UTF8ToString\"]"
  --js-library ${bindings})
