# Installing foliant, its viewers, its manual page and its notices, and the
# Debian package that CPack makes of them (cpack -G DEB in the build folder),
# which lintian --pedantic passes (packaging/lintian-overrides says why the
# viewers are as they are).
include(GNUInstallDirs)

# cmake --install puts stripped programs in place: the viewers are linked
# stripped (cmake/musl/toolchain.cmake), and foliant is installed from the
# stripped copy made after each link (src/CMakeLists.txt).
install(PROGRAMS ${PROJECT_BINARY_DIR}/stripped/foliant DESTINATION ${CMAKE_INSTALL_BINDIR})
# The viewers that pack copies, in lib/foliant beside the folder of foliant
# (bin), where pack looks for them.
if(FOLIANT_VIEWERS)
  foreach(target IN LISTS FOLIANT_VIEWERS)
    install(PROGRAMS ${PROJECT_BINARY_DIR}/lib/foliant/viewer-${target} DESTINATION lib/foliant)
  endforeach()
else()
  install(TARGETS foliant_reader_program RUNTIME DESTINATION lib/foliant)
endif()

# The manual page and the changelog compressed as Debian has them.
set(compressed ${PROJECT_BINARY_DIR}/compressed)
foreach(file docs/foliant.1 packaging/changelog)
  get_filename_component(name ${file} NAME)
  add_custom_command(OUTPUT ${compressed}/${name}.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${compressed}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/${file} -DOUTPUT=${compressed}/${name}.gz
            -P ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake
    DEPENDS ${PROJECT_SOURCE_DIR}/${file} ${PROJECT_SOURCE_DIR}/cmake/gzip_file.cmake)
endforeach()
add_custom_target(foliant_compressed_docs ALL
  DEPENDS ${compressed}/foliant.1.gz ${compressed}/changelog.gz)
install(FILES ${compressed}/foliant.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/foliant)
install(FILES ${compressed}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
              ${PROJECT_SOURCE_DIR}/NOTICES ${PROJECT_SOURCE_DIR}/README.md
        DESTINATION ${doc_dir})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME foliant)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME foliant)
set(CPACK_PACKAGE_VENDOR "The Foliant developers")
set(CPACK_PACKAGE_CONTACT
    "The Foliant developers <maintainers@users.noreply.c-seed-5dc24f36.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-displaying text documents for Linux terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "Foliant packs a plain text file into one executable that shows it on an
80 x 25 text screen in a terminal: a title bar, a window of 23 lines and a
status bar. The reader pages, scrolls, finds text, jumps to labels and line
numbers, lets the text scroll by itself, and writes or prints the document.
Escapes in the text set colours and the bars, hide text, restrict the keys,
wait, run a command or end the program, so that a document can be a menu or
a slide show.

A packed document is a small static viewer of its own, for Linux on x86-64
or on 64-bit ARM; it needs nothing installed where it runs, and may be handed
out freely. foliant also shows documents, checks them, gives their text back,
writes them as self-contained web pages and takes screenshots of them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# A static foliant depends on no library; a dynamic one (the default) gets
# its dependencies from dpkg-shlibdeps.
if(NOT FOLIANT_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
