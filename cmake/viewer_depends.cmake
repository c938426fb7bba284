# Run by cpack: the libraries the programs need, as Debian packages, from
# one dpkg-shlibdeps over them all, which names each package once. The
# packed ZEDIRU.exe has no section headers, through which dpkg-shlibdeps
# finds a program's libraries, so the viewer's are read from the linked
# viewer, whose dynamic section the packed program carries unchanged.
set(work ${CPACK_TEMPORARY_DIRECTORY}/viewer-depends)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: zediru\n\nPackage: zediru\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_ZEDIRU_LINKED_PROGRAMS}
  WORKING_DIRECTORY ${work} OUTPUT_VARIABLE depends ERROR_QUIET RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${work})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "dpkg-shlibdeps cannot read ${CPACK_ZEDIRU_LINKED_PROGRAMS}")
endif()
string(REGEX REPLACE "^.*Depends=" "" depends "${depends}")
string(STRIP "${depends}" CPACK_DEBIAN_PACKAGE_DEPENDS)
