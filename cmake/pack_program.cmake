# cmake -P script: strip VIEWER, check it fits in LIMIT bytes, pad it with
# zeros to LIMIT and append DOCUMENT, giving OUT with the run bit.
set(image ${OUT}.image)
file(COPY_FILE ${VIEWER} ${image})
execute_process(COMMAND ${STRIP} --strip-all ${image} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not strip ${VIEWER}")
endif()
file(SIZE ${image} size)
math(EXPR margin "${LIMIT} - ${size}")
if(size GREATER LIMIT AND NOT SANITIZE)
  message(FATAL_ERROR
    "viewer image is ${size} bytes, ${LIMIT} at most: it would overlap the "
    "help document. Find what grew with: nm --size-sort -C ${VIEWER}")
endif()
if(SANITIZE)
  # A sanitizer build cannot fit the room; it gets no document and is only
  # for the unit tests, so the packed program is the image alone.
  file(RENAME ${image} ${OUT})
  return()
endif()
message(STATUS "viewer image: ${size} bytes, ${margin} bytes to spare")
execute_process(COMMAND truncate -s ${LIMIT} ${image} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not pad ${image}")
endif()
execute_process(COMMAND sh -c "cat \"$0\" \"$1\" > \"$2\"" ${image} ${DOCUMENT} ${OUT}
  RESULT_VARIABLE rc)
file(REMOVE ${image})
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not write ${OUT}")
endif()
file(CHMOD ${OUT} PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
