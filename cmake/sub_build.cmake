# foliant_configure_afresh(NAME [FILE...]): the CMake build of the external
# project NAME (the viewers' builds of this same tree) loses its cache before
# it is configured whenever its configure arguments change, or one of FILES
# (its toolchain file) or the file that adds the project does: the flags and
# the compiler a toolchain file sets stay in a build's cache after its first
# configure. Ninja then builds again only what changed.
include_guard(GLOBAL)
include(ExternalProject)
function(foliant_configure_afresh name)
  ExternalProject_Get_Property(${name} BINARY_DIR CMAKE_ARGS)
  # Written only when the arguments differ from those of the last configure,
  # so that the step below follows them.
  set(arguments ${PROJECT_BINARY_DIR}/CMakeFiles/${name}-arguments.txt)
  set(old "")
  if(EXISTS ${arguments})
    file(READ ${arguments} old)
  endif()
  if(NOT old STREQUAL "${CMAKE_ARGS}")
    file(WRITE ${arguments} "${CMAKE_ARGS}")
  endif()
  ExternalProject_Add_Step(${name} forget
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${BINARY_DIR}/CMakeCache.txt ${BINARY_DIR}/CMakeFiles
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDEES patch
    DEPENDERS configure
    DEPENDS ${CMAKE_CURRENT_LIST_FILE} ${ARGN} ${arguments}
    COMMENT "Forgetting the configuration of ${name}")
endfunction()
