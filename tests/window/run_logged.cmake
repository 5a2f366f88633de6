# Runs a QtTest program that writes its log to a file, then prints the log and passes the
# program's result on. Under Wine the window tests' standard output never reaches the pipe
# ctest reads, so the log goes through a file.
#   cmake -DPROGRAM=... -DLOG=... [-DEMULATOR=...] -P run_logged.cmake
file(REMOVE ${LOG})
# The console streams go to a file too: Wine's own services, started by the first program of
# a session, inherit them and would keep a pipe open after the program ends.
execute_process(COMMAND ${EMULATOR} ${PROGRAM} -o ${LOG},txt RESULT_VARIABLE result
                OUTPUT_FILE ${LOG}.console ERROR_FILE ${LOG}.console)
if(EXISTS ${LOG})
  file(READ ${LOG} text)
  message("${text}")
else()
  message("${PROGRAM} wrote no log")
endif()
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
