# The rooms' libraries, linked as cmake/rooms.txt allows: one table for the
# link lines and the layout test alike.
file(STRINGS ${PROJECT_SOURCE_DIR}/cmake/rooms.txt zediru_room_lines REGEX "^[a-z]")
foreach(line ${zediru_room_lines})
  string(REGEX REPLACE " +" ";" fields "${line}")
  list(POP_FRONT fields folder library)
  set(ZEDIRU_ROOM_LIBRARY_${folder} ${library})
  set(ZEDIRU_ROOM_USES_${folder} ${fields})
endforeach()

# zediru_room(FOLDER SOURCE...): the library of room FOLDER (as named in
# the table) from its sources, given relative to the current folder. It
# links the libraries of the rooms it may use, and is recorded in
# ZEDIRU_VIEWER_ROOMS or ZEDIRU_TOOL_ROOMS (global properties) so that the
# build's options and the sanitizer's shared library reach every room.
function(zediru_room folder)
  set(library ${ZEDIRU_ROOM_LIBRARY_${folder}})
  if(NOT library OR library STREQUAL "-")
    message(FATAL_ERROR "cmake/rooms.txt gives no library for the room ${folder}")
  endif()
  add_library(${library} STATIC ${ARGN})
  target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
  foreach(use ${ZEDIRU_ROOM_USES_${folder}})
    set(used ${ZEDIRU_ROOM_LIBRARY_${use}})
    if(NOT used)
      message(FATAL_ERROR "cmake/rooms.txt: ${folder} uses ${use}, which is no room")
    endif()
    if(NOT used STREQUAL "-")
      target_link_libraries(${library} PUBLIC ${used})
    endif()
  endforeach()
  zediru_set_options(${library})
  if(folder MATCHES "^tools")
    set_property(GLOBAL APPEND PROPERTY ZEDIRU_TOOL_ROOMS ${library})
  else()
    set_property(GLOBAL APPEND PROPERTY ZEDIRU_VIEWER_ROOMS ${library})
  endif()
endfunction()

# zediru_seam(ROOM CORE_SOURCES TERMINAL_SOURCES MEMORY_SOURCES): a room
# with two sides behind one header, as console and mouse have: ROOM_core
# (objects both sides share), ROOM (the terminal's) and ROOM_memory (the
# in-memory double the unit tests drive). Each argument is a list.
function(zediru_seam room core terminal memory)
  add_library(${room}_core OBJECT ${core})
  add_library(${room} STATIC $<TARGET_OBJECTS:${room}_core> ${terminal})
  add_library(${room}_memory STATIC $<TARGET_OBJECTS:${room}_core> ${memory})
  foreach(library ${room}_core ${room} ${room}_memory)
    target_include_directories(${library} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${library} PUBLIC format)
    zediru_set_options(${library})
    set_property(GLOBAL APPEND PROPERTY ZEDIRU_VIEWER_ROOMS ${library})
  endforeach()
endfunction()
