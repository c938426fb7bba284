# House options for every target: strict warnings, and the sanitizers when
# asked for. The viewer's own size options are applied on top of these.
#
# clang is built with too, and clang-tidy reads the compile commands of a
# GCC build, so clang's view of the same flags is settled here, the one
# place: its -Wconversion also warns of every sign change, which the house
# leaves to GCC's narrower check; it asks for && where a bitwise & or | on
# bools is meant not to short-circuit; and it ignores GCC's optimisation
# flags it lacks. GCC takes these -Wno- forms without a word.
set(ZEDIRU_CLANG_WARNING_OPTIONS
  -Wno-sign-conversion -Wno-bitwise-instead-of-logical -Wno-ignored-optimization-argument)
function(zediru_set_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion ${ZEDIRU_CLANG_WARNING_OPTIONS}
    $<$<BOOL:${ZEDIRU_WERROR}>:-Werror>)
  if(ZEDIRU_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  # A program that links the layers links their link-time objects, which
  # clang's linker reads only when told.
  if(ZEDIRU_SIZE_OPTIONS)
    target_link_options(${target} PRIVATE -flto=auto)
  endif()
endfunction()

# mold lays the viewer's segments out back to back in the file, so that its
# read-only data gets a segment of its own, not executable, without the page
# of padding GNU ld puts before each.
find_program(ZEDIRU_MOLD mold)
if(NOT ZEDIRU_MOLD)
  message(FATAL_ERROR "the viewer is linked with mold: install the Debian package mold")
endif()

# The viewer must fit in the room before its document, so its code is built
# for size as one whole (link-time optimisation), without exceptions or
# RTTI, and with unused sections collected. Its calls into libc and tinfo go
# through the GOT (-fno-plt). It has one thread, so its function-local
# statics need no guards: the guards' functions are all that would tie it
# to the C++ runtime library. An instrumented build (sanitizers, fuzzers)
# keeps its compiler's own optimisation: its image is not held to the room.
if(ZEDIRU_SANITIZE OR ZEDIRU_FUZZ)
  set(ZEDIRU_SIZE_OPTIONS)
else()
  set(ZEDIRU_SIZE_OPTIONS -Oz -flto=auto)
endif()
function(zediru_viewer_options)
  foreach(target ${ARGV})
    target_compile_options(${target} PRIVATE ${ZEDIRU_SIZE_OPTIONS}
      -fno-plt -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables
      -fno-threadsafe-statics -ffunction-sections -fdata-sections)
  endforeach()
endfunction()

# The viewer's own link: no build-id and no eh-frame header (it never
# unwinds), and the unused sections collected. GCC's link-time pass also
# follows pointers across the whole viewer (-fipa-pta), given here only,
# where clang-tidy, which lacks the flag, never reads it.
function(zediru_viewer_link_options executable)
  if(ZEDIRU_SIZE_OPTIONS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_link_options(${executable} PRIVATE -fipa-pta)
  endif()
  target_link_options(${executable} PRIVATE ${ZEDIRU_SIZE_OPTIONS} -fuse-ld=mold
    -Wl,--gc-sections -Wl,--as-needed -Wl,--build-id=none -Wl,--no-eh-frame-hdr)
endfunction()
