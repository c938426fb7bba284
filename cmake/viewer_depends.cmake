# Run by cpack: the libraries the viewer needs, as Debian packages. The
# packed ZEDIRU.exe has no section headers, through which dpkg-shlibdeps
# finds a program's libraries, so they are read from the linked viewer,
# whose dynamic section the packed program carries unchanged.
set(work ${CPACK_TEMPORARY_DIRECTORY}/viewer-depends)
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: zediru\n\nPackage: zediru\nArchitecture: any\n")
execute_process(COMMAND dpkg-shlibdeps -O ${CPACK_ZEDIRU_LINKED_VIEWER} WORKING_DIRECTORY ${work}
  OUTPUT_VARIABLE depends ERROR_QUIET RESULT_VARIABLE rc)
file(REMOVE_RECURSE ${work})
if(rc EQUAL 0)
  string(REGEX REPLACE "^.*Depends=" "" depends "${depends}")
  string(STRIP "${depends}" CPACK_DEBIAN_PACKAGE_DEPENDS)
endif()
