# build/ZEDIRU.exe: the stripped viewer image without its section headers,
# zero-padded to the image limit, followed by the built-in manual at
# DocumentBase.
#
# Included from the top CMakeLists.txt, this file sets up the commands;
# run with cmake -P by the packing command, it strips the viewer, packs it
# with zedhelp and checks that the image leaves room.

# What the code and the data may still grow before the image crosses the
# limit. A segment grows in place and pushes the ones after it in the file:
# one laid on straight after the segment before it (as mold lays them) moves
# by the growth, rounded up to its sections' alignment; one the linker padded
# to keep its place in the page (as GNU ld does for RELRO) moves in page
# steps, once the growth has used up the padding. The image's size is where
# its furthest segment ends: the packed image has no section headers.
function(zediru_image_room image size_var code_room_var data_room_var)
  execute_process(COMMAND ${READELF} -lW ${image} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not read the program headers of ${image}")
  endif()
  # Offset, virtual and physical address, file and memory size, flags, alignment.
  set(hex "0x[0-9a-f]+")
  string(REGEX MATCHALL "LOAD +${hex} +${hex} +${hex} +${hex} +${hex} [RWE ]+ ${hex}"
    loads "${headers}")
  set(offsets)
  set(ends)
  set(aligns)
  set(flags)
  foreach(load ${loads})
    string(REGEX MATCH "LOAD +(${hex}) +${hex} +${hex} +(${hex}) +${hex} ([RWE ]+) (${hex})"
      fields "${load}")
    math(EXPR offset "${CMAKE_MATCH_1}")
    math(EXPR end "${CMAKE_MATCH_1} + ${CMAKE_MATCH_2}")
    math(EXPR align "${CMAKE_MATCH_4}")
    list(APPEND offsets ${offset})
    list(APPEND ends ${end})
    list(APPEND aligns ${align})
    list(APPEND flags "${CMAKE_MATCH_3}")
  endforeach()
  list(LENGTH offsets count)
  if(count EQUAL 0)
    message(FATAL_ERROR "${image} has no loadable segment")
  endif()
  set(size 0)
  foreach(end ${ends})
    if(end GREATER size)
      set(size ${end})
    endif()
  endforeach()
  # room: what the end of segment `index` may move; from the last segment
  # backwards, each allowing what the one after it can absorb.
  math(EXPR room "${LIMIT} - ${size}")
  math(EXPR index "${count} - 1")
  set(code_room ${room})
  set(data_room ${room})
  while(index GREATER_EQUAL 0)
    list(GET flags ${index} flag)
    if(flag MATCHES "E")
      if(room LESS code_room)
        set(code_room ${room})
      endif()
    elseif(room LESS data_room)
      set(data_room ${room})
    endif()
    if(index EQUAL 0 OR room LESS 0)
      break()
    endif()
    list(GET offsets ${index} offset)
    list(GET aligns ${index} align)
    math(EXPR index "${index} - 1")
    list(GET ends ${index} previous_end)
    math(EXPR gap "${offset} - ${previous_end}")
    if(gap LESS 64)
      set(align 64)
    endif()
    math(EXPR room "${gap} + ${room} / ${align} * ${align}")
  endwhile()
  set(${size_var} ${size} PARENT_SCOPE)
  set(${code_room_var} ${code_room} PARENT_SCOPE)
  set(${data_room_var} ${data_room} PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE)
  set(image ${OUT}.image)
  execute_process(COMMAND ${STRIP} --strip-all --remove-section=.comment -o ${image} ${VIEWER}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "could not strip ${VIEWER}")
  endif()
  # zedhelp drops the section headers that strip leaves and cuts the image
  # where its last segment ends; the room is measured on what it packed.
  execute_process(COMMAND ${ZEDHELP} pack ${image} ${DOCUMENT} -o ${OUT} RESULT_VARIABLE rc)
  file(REMOVE ${image})
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "zedhelp could not pack ${OUT}. "
      "If the image grew too large, find what grew with: nm --size-sort -C ${VIEWER}")
  endif()
  # A sanitizer build's image is main alone, its code being a shared
  # library beside it; only the release image is held to the room.
  if(NOT SANITIZE)
    zediru_image_room(${OUT} size code_room data_room)
    message(STATUS "viewer image: ${size} bytes of ${LIMIT}; room for code ${code_room} "
      "bytes, for data ${data_room} bytes")
    if(code_room LESS 0 OR data_room LESS 0)
      file(REMOVE ${OUT})
      message(FATAL_ERROR
        "the viewer image leaves no room: it would overlap the help document. "
        "Find what grew with: nm --size-sort -C ${VIEWER}")
    endif()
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
    -DSTRIP=${CMAKE_STRIP} -DREADELF=${CMAKE_READELF} -DSANITIZE=${ZEDIRU_SANITIZE}
    -DZEDHELP=$<TARGET_FILE:zedhelp>
    -P ${CMAKE_CURRENT_LIST_FILE}
  DEPENDS zediru zedhelp ${ZEDIRU_DOCUMENT} ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Packing ZEDIRU.exe")
add_custom_target(packed_program ALL DEPENDS ${ZEDIRU_PROGRAM})
add_dependencies(packed_program manual_document)

include(GNUInstallDirs)
install(PROGRAMS ${ZEDIRU_PROGRAM} DESTINATION ${CMAKE_INSTALL_BINDIR})
