# The reader's line limit: a line of exactly 1 MiB (1,048,576 bytes before
# its line end) is read whole; one byte more ends the run with the usual
# error line and exit status 2, nothing of it run. Written at test time:
# such a script is too big to keep in the tree.
file(MAKE_DIRECTORY ${WORKDIR})
set(limit 1048576)
string(REPEAT "x" 1024 kib)
string(REPEAT "${kib}" 1023 body)
# "echo " + 1023 KiB + 1019 bytes = exactly the limit.
string(REPEAT "x" 1019 tail)
set(fit "echo ${body}${tail}")
string(LENGTH "${fit}" n)
if(NOT n EQUAL limit)
  message(FATAL_ERROR "test line is ${n} bytes, not ${limit}")
endif()
file(WRITE ${WORKDIR}/long_lines.gms "echo first\n${fit}\necho after\n${fit}x\necho never\n")
execute_process(COMMAND ${GM} script ${WORKDIR}/long_lines.gms
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
if(NOT status EQUAL 2)
  message(FATAL_ERROR "exit status ${status}, expected 2\nstderr:\n${err}")
endif()
if(NOT err STREQUAL "error: line 4: the line is longer than 1048576 bytes\n")
  message(FATAL_ERROR "stderr: ${err}")
endif()
if(NOT out STREQUAL "first\n${body}${tail}\nafter\n")
  string(LENGTH "${out}" got)
  message(FATAL_ERROR "standard output differs (${got} bytes)")
endif()
