# build/ZEDIRU.exe: the stripped viewer image, zero-padded to the image
# limit, followed by the built-in manual at DocumentBase.
#
# Included from the top CMakeLists.txt, this file sets up the commands;
# run with cmake -P by the packing command, it strips the viewer, checks
# that the image fits and packs it with zedhelp.
if(CMAKE_SCRIPT_MODE_FILE)
  set(image ${OUT}.image)
  execute_process(COMMAND ${STRIP} --strip-all -o ${image} ${VIEWER} RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip ${VIEWER}")
  endif()
  file(SIZE ${image} size)
  math(EXPR margin "${LIMIT} - ${size}")
  # A sanitizer build's image is main alone, its code being a shared
  # library beside it; only the release image is held to the room.
  if(size GREATER LIMIT AND NOT SANITIZE)
    file(REMOVE ${image})
    message(FATAL_ERROR
      "viewer image is ${size} bytes, ${LIMIT} at most: it would overlap the "
      "help document. Find what grew with: nm --size-sort -C ${VIEWER}")
  endif()
  message(STATUS "viewer image: ${size} bytes, ${margin} bytes to spare")
  execute_process(COMMAND ${ZEDHELP} pack ${image} ${DOCUMENT} -o ${OUT} RESULT_VARIABLE rc)
  file(REMOVE ${image})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zedhelp could not pack ${OUT}")
  endif()
  return()
endif()

set(ZEDIRU_MANUAL ${CMAKE_SOURCE_DIR}/docs/manual.zhs)
set(ZEDIRU_DOCUMENT ${CMAKE_BINARY_DIR}/manual.hlp)
add_custom_command(
  OUTPUT ${ZEDIRU_DOCUMENT}
  COMMAND zedhelp compile ${ZEDIRU_MANUAL} -o ${ZEDIRU_DOCUMENT}
  DEPENDS zedhelp ${ZEDIRU_MANUAL}
  COMMENT "Compiling the built-in manual")
# Its own target, so that the manual builds (and is checked) apart from the viewer.
add_custom_target(manual_document ALL DEPENDS ${ZEDIRU_DOCUMENT})

set(ZEDIRU_PROGRAM ${CMAKE_BINARY_DIR}/ZEDIRU.exe)
add_custom_command(
  OUTPUT ${ZEDIRU_PROGRAM}
  COMMAND ${CMAKE_COMMAND}
    -DVIEWER=$<TARGET_FILE:zediru> -DDOCUMENT=${ZEDIRU_DOCUMENT}
    -DOUT=${ZEDIRU_PROGRAM} -DLIMIT=${ZEDIRU_IMAGE_LIMIT}
    -DSTRIP=${CMAKE_STRIP} -DSANITIZE=${ZEDIRU_SANITIZE}
    -DZEDHELP=$<TARGET_FILE:zedhelp>
    -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS zediru zedhelp ${ZEDIRU_DOCUMENT} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Packing ZEDIRU.exe")
add_custom_target(packed_program ALL DEPENDS ${ZEDIRU_PROGRAM})
add_dependencies(packed_program manual_document)

include(GNUInstallDirs)
install(PROGRAMS ${ZEDIRU_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
