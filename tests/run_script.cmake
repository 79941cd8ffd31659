# Runs one automation-host script and compares its output with NAME.out,
# in a working folder that also holds the files of NAME.files, if any.
# A first line "# args: ..." gives extra arguments (such as --fixed-metrics);
# a line "# status: N" the expected exit status (default 0). Standard error
# is compared too when NAME.err exists.
get_filename_component(dir ${SCRIPT} DIRECTORY)
get_filename_component(name ${SCRIPT} NAME_WE)
file(STRINGS ${SCRIPT} header LIMIT_COUNT 5)
set(args "")
set(want_status 0)
foreach(line ${header})
  if(line MATCHES "^# args: (.*)$")
    separate_arguments(args UNIX_COMMAND "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^# status: ([0-9]+)$")
    set(want_status ${CMAKE_MATCH_1})
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORKDIR})
# Files the script reads (NAME.files/*) are copied into the working folder first.
if(IS_DIRECTORY ${dir}/${name}.files)
  file(COPY ${dir}/${name}.files/ DESTINATION ${WORKDIR})
endif()
execute_process(COMMAND ${GM} script ${args} ${SCRIPT}
                WORKING_DIRECTORY ${WORKDIR}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE status)
file(READ ${dir}/${name}.out want)
if(NOT status EQUAL want_status)
  message(FATAL_ERROR "exit status ${status}, expected ${want_status}\nstderr:\n${err}\nstdout:\n${out}")
endif()
if(NOT out STREQUAL want)
  file(WRITE ${WORKDIR}/${name}.actual "${out}")
  message(FATAL_ERROR "output differs from ${name}.out (actual output in ${WORKDIR}/${name}.actual):\n${out}")
endif()
if(EXISTS ${dir}/${name}.err)
  file(READ ${dir}/${name}.err want_err)
  if(NOT err STREQUAL want_err)
    message(FATAL_ERROR "stderr differs from ${name}.err:\n${err}")
  endif()
endif()
