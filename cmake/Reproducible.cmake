# Two builds of one commit make byte-identical packages. The time stamp written into the
# packages is SOURCE_DATE_EPOCH: the builder's when set, else the date of the changelog's
# newest entry, else the commit's date. File paths of the build machine stay out of the
# programs (see the prefix maps in the top-level list file).
set(TALLOW_SOURCE_DATE_EPOCH "$ENV{SOURCE_DATE_EPOCH}")
if(TALLOW_SOURCE_DATE_EPOCH STREQUAL "")
  file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog _tallow_trailer REGEX "^ -- " LIMIT_COUNT 1)
  string(REGEX REPLACE "^.*>  " "" _tallow_date "${_tallow_trailer}")
  if(NOT _tallow_date STREQUAL "")
    execute_process(COMMAND date -u -d "${_tallow_date}" +%s
                    OUTPUT_VARIABLE TALLOW_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE _tallow_result ERROR_QUIET)
    if(NOT _tallow_result EQUAL 0)
      set(TALLOW_SOURCE_DATE_EPOCH "")
    endif()
  endif()
endif()
if(TALLOW_SOURCE_DATE_EPOCH STREQUAL "")
  execute_process(COMMAND git -C ${PROJECT_SOURCE_DIR} log -1 --format=%ct
                  OUTPUT_VARIABLE TALLOW_SOURCE_DATE_EPOCH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
endif()
if(NOT TALLOW_SOURCE_DATE_EPOCH MATCHES "^[0-9]+$")
  message(WARNING "No date for the packages: neither SOURCE_DATE_EPOCH, the changelog nor git gave one")
  return()
endif()

# cpack reads this file when it runs: the archive writer clamps every time stamp to the date.
set(_tallow_cpack_env ${CMAKE_BINARY_DIR}/CPackReproducible.cmake)
file(WRITE ${_tallow_cpack_env}
     "if(\"\$ENV{SOURCE_DATE_EPOCH}\" STREQUAL \"\")\n  set(ENV{SOURCE_DATE_EPOCH} ${TALLOW_SOURCE_DATE_EPOCH})\nendif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${_tallow_cpack_env})
