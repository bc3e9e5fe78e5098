# Installing foliant and its manual page, and the Debian package that CPack
# makes of them (cpack -G DEB in the build folder).
include(GNUInstallDirs)
install(TARGETS foliant RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The viewers that pack copies, in lib/foliant beside the folder of foliant
# (bin), where pack looks for them.
if(FOLIANT_VIEWERS)
  foreach(target IN LISTS FOLIANT_VIEWERS)
    install(PROGRAMS ${PROJECT_BINARY_DIR}/lib/foliant/viewer-${target} DESTINATION lib/foliant)
  endforeach()
else()
  install(TARGETS foliant_reader_program RUNTIME DESTINATION lib/foliant)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/docs/foliant.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME foliant)
set(CPACK_PACKAGE_VENDOR "Foliant")
set(CPACK_PACKAGE_CONTACT "Foliant developers <foliant@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-displaying text documents for Linux terminals")
set(CPACK_PACKAGE_DESCRIPTION
    "Foliant packs a plain text file into one executable that shows it on an 80 x 25 text \
screen in a terminal, with paging, finding, labels, automatic scrolling, printing and \
escapes that make a document a menu or a slide show.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# A static program depends on no library; a dynamic one gets its dependencies
# from dpkg-shlibdeps.
if(NOT FOLIANT_STATIC)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
