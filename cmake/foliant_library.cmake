# foliant_library(NAME FOLDER SOURCES ... [LINKS ...] [PRIVATE_LINKS ...])
#
# One library for the folder src/FOLDER. Its headers are reached as
# "FOLDER/name.h" through an include root of its own in the build tree that
# holds only a link to that folder, so a target sees the headers of the
# libraries it links and no others: an include that crosses a layer fails to
# build instead of working by accident.
function(foliant_library name folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;LINKS;PRIVATE_LINKS" ${ARGN})
  add_library(${name} ${ARG_SOURCES})
  set(root ${PROJECT_BINARY_DIR}/include_roots/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/src/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
endfunction()
