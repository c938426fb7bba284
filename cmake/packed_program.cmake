# build/ZEDIRU.exe: the stripped viewer image, zero-padded to the image
# limit, followed by the built-in help document at DocumentBase.
set(ZEDIRU_DOCUMENT ${CMAKE_BINARY_DIR}/builtin.hlp)
add_custom_command(
  OUTPUT ${ZEDIRU_DOCUMENT}
  COMMAND ${CMAKE_COMMAND} -DOUT=${ZEDIRU_DOCUMENT} -P ${CMAKE_SOURCE_DIR}/cmake/first_document.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/first_document.cmake
  COMMENT "Writing the built-in help document")

set(ZEDIRU_PROGRAM ${CMAKE_BINARY_DIR}/ZEDIRU.exe)
add_custom_command(
  OUTPUT ${ZEDIRU_PROGRAM}
  COMMAND ${CMAKE_COMMAND}
    -DVIEWER=$<TARGET_FILE:zediru> -DDOCUMENT=${ZEDIRU_DOCUMENT}
    -DOUT=${ZEDIRU_PROGRAM} -DLIMIT=${ZEDIRU_IMAGE_LIMIT}
    -DSTRIP=${CMAKE_STRIP} -DSANITIZE=${ZEDIRU_SANITIZE}
    -P ${CMAKE_SOURCE_DIR}/cmake/pack_program.cmake
  DEPENDS zediru ${ZEDIRU_DOCUMENT} ${CMAKE_SOURCE_DIR}/cmake/pack_program.cmake
  COMMENT "Packing ZEDIRU.exe")
add_custom_target(packed_program ALL DEPENDS ${ZEDIRU_PROGRAM})
