# The complete example of docs/source-language.md, as a source of its own,
# for the package's documentation folder.
#   cmake -DREFERENCE=docs/source-language.md -DOUTPUT=example.zhs -P source_example.cmake
file(READ ${REFERENCE} reference)
string(FIND "${reference}" "## A complete example" start)
if(start LESS 0)
  message(FATAL_ERROR "${REFERENCE} has no \"## A complete example\" section")
endif()
string(SUBSTRING "${reference}" ${start} -1 section)
string(REGEX MATCH "\n```\n(.*)" fence "${section}")
string(FIND "${CMAKE_MATCH_1}" "\n```" end)
string(SUBSTRING "${CMAKE_MATCH_1}" 0 ${end} example)
file(WRITE ${OUTPUT} "${example}\n")
