# What `cmake --install` puts in place besides the programs (the man pages,
# the documentation folder) and `cpack -G DEB` in the build folder: a
# Debian package of all of it. Included from the top CMakeLists.txt.
#
# Debian wants man pages and the changelog compressed with `gzip -9n` (no
# name or time stamp inside, so that a rebuild gives the same bytes), and
# share/doc/PACKAGE to hold a machine-readable copyright file.
set(ZEDIRU_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${ZEDIRU_DOC_BUILD_DIR})
set(zediru_compressed)
function(zediru_compress source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "gzip -9n -c \"$1\" > \"$2\"" sh ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(zediru_compressed ${zediru_compressed} ${output} PARENT_SCOPE)
endfunction()

foreach(page zediru.1 zedhelp.1)
  zediru_compress(${CMAKE_SOURCE_DIR}/docs/man/${page} ${ZEDIRU_DOC_BUILD_DIR}/${page}.gz)
  install(FILES ${ZEDIRU_DOC_BUILD_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
# `man ZEDIRU.exe` finds the viewer's page under the program's own name.
file(CREATE_LINK zediru.1.gz ${ZEDIRU_DOC_BUILD_DIR}/ZEDIRU.exe.1.gz SYMBOLIC)
install(FILES ${ZEDIRU_DOC_BUILD_DIR}/ZEDIRU.exe.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# `zediru`, the command a user types, is a relative link to the program
# file: the viewer reads its document from its own file (/proc/self/exe),
# whichever name started it.
file(CREATE_LINK ZEDIRU.exe ${ZEDIRU_DOC_BUILD_DIR}/zediru SYMBOLIC)
install(FILES ${ZEDIRU_DOC_BUILD_DIR}/zediru DESTINATION ${CMAKE_INSTALL_BINDIR})

# bash-completion loads a command's file on its first use.
install(FILES ${CMAKE_SOURCE_DIR}/docs/completion/zedhelp.bash RENAME zedhelp
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

set(zediru_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zediru)
zediru_compress(${CMAKE_SOURCE_DIR}/docs/package/changelog ${ZEDIRU_DOC_BUILD_DIR}/changelog.gz)
zediru_compress(${CMAKE_SOURCE_DIR}/docs/source-language.md
  ${ZEDIRU_DOC_BUILD_DIR}/source-language.md.gz)
add_custom_command(OUTPUT ${ZEDIRU_DOC_BUILD_DIR}/example.zhs
  COMMAND ${CMAKE_COMMAND} -DREFERENCE=${CMAKE_SOURCE_DIR}/docs/source-language.md
    -DOUTPUT=${ZEDIRU_DOC_BUILD_DIR}/example.zhs -P ${CMAKE_SOURCE_DIR}/cmake/source_example.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/docs/source-language.md ${CMAKE_SOURCE_DIR}/cmake/source_example.cmake)
add_custom_target(package_docs ALL DEPENDS ${zediru_compressed} ${ZEDIRU_DOC_BUILD_DIR}/example.zhs)
install(FILES ${CMAKE_SOURCE_DIR}/docs/package/copyright ${ZEDIRU_DOC_BUILD_DIR}/changelog.gz
  ${ZEDIRU_DOC_BUILD_DIR}/source-language.md.gz DESTINATION ${zediru_doc_dir})
install(FILES ${ZEDIRU_DOC_BUILD_DIR}/example.zhs DESTINATION ${zediru_doc_dir}/examples)

set(CPACK_PACKAGE_NAME zediru)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen hypertext help viewer for the terminal")
set(CPACK_PACKAGE_DESCRIPTION
  "ZEDiru shows a help document, packed into its own program file, in a framed
80x25 window: topics, links, scrolling, history and printing, by keyboard or
mouse. zedhelp, its authoring tool, checks, compiles, packs and exports help
documents written as plain text, and imports Markdown; vim files for them
(syntax, spelling, :compiler zedhelp) are included.")
set(CPACK_PACKAGE_CONTACT "ZEDiru maintainers <maintainers@zediru.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION doc)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The libraries the programs link (tinfo; the C++ runtime, cmark-gfm and
# zlib for zedhelp), found by one dpkg-shlibdeps over all of them, so that
# Depends names each package once; for the viewer, whose packed program
# dpkg-shlibdeps cannot read, from the linked viewer. A program the package
# installs is added here.
set(CPACK_ZEDIRU_LINKED_PROGRAMS ${CMAKE_BINARY_DIR}/zediru ${CMAKE_BINARY_DIR}/tools/zedhelp)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/viewer_depends.cmake)
# Strips the targets, zedhelp; ZEDIRU.exe is installed as a plain program
# file, never stripped, since strip would cut off its document.
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_INSTALL_DIRECTORY zediru)
include(CPack)
