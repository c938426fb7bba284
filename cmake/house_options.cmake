# House options for every target: strict warnings, and the sanitizers when
# asked for. The viewer's own size options are applied on top of these.
function(zediru_set_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror)
  if(ZEDIRU_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# The viewer must fit in the room before its document, so its code is built
# for size, without exceptions or RTTI, and with unused sections collected.
# It has one thread, so its function-local statics need no guards: the
# guards' functions are all that would tie it to the C++ runtime library.
function(zediru_viewer_options executable)
  foreach(target ${ARGV})
    target_compile_options(${target} PRIVATE
      $<$<NOT:$<BOOL:${ZEDIRU_SANITIZE}>>:-Os>
      -fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-threadsafe-statics
      -ffunction-sections -fdata-sections)
  endforeach()
  # One segment for code and read-only data: kept apart, each starts on a
  # page of its own, and the padding cost the image some 8 kB of its room.
  target_link_options(${executable} PRIVATE -Wl,--gc-sections -Wl,--as-needed
    -Wl,-z,noseparate-code)
endfunction()
