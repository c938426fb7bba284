# `cpack -G DEB` in the build folder: a Debian package of what
# `cmake --install` puts in place (the viewer, zedhelp, the man pages and
# the editor files). Included from the top CMakeLists.txt.
set(CPACK_PACKAGE_NAME zediru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen hypertext help viewer for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "ZEDiru shows a help document, packed into its own program file, in a framed
80x25 window: topics, links, scrolling, history and printing, by keyboard or
mouse. zedhelp, its authoring tool, checks, compiles, packs and exports help
documents written as plain text; a vim syntax file for them is included.")
set(CPACK_PACKAGE_CONTACT "ZEDiru maintainers <zediru@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link (tinfo, the C++ runtime for zedhelp),
# found by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY zediru)
include(CPack)
