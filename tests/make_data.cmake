# The benchmark data generator (bench/make-data.py): both files of a small
# list, which the program reads back with the rows, columns and check marks
# the generator wrote.
# In: GM, SOURCE_DIR, WORKDIR.
file(REMOVE_RECURSE ${WORKDIR})
find_program(PY python3 REQUIRED)
execute_process(COMMAND ${PY} ${SOURCE_DIR}/bench/make-data.py --rows 300 --out ${WORKDIR}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make-data.py failed (${status}): ${err}")
endif()
foreach(f rows-300.u16.csv rows-300.ansi.csv)
  execute_process(COMMAND ${GM} render ${WORKDIR}/${f} -o ${WORKDIR}/${f}.png --size 200x100
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT "${out}${err}" MATCHES "300 rows, 5 columns")
    message(FATAL_ERROR "gridmantle render ${f}: status ${status}\n${out}${err}")
  endif()
endforeach()
# The same rows every time: the output depends only on the row count and the seed.
file(SHA256 ${WORKDIR}/rows-300.u16.csv first)
execute_process(COMMAND ${PY} ${SOURCE_DIR}/bench/make-data.py --rows 300 --out ${WORKDIR} OUTPUT_QUIET)
file(SHA256 ${WORKDIR}/rows-300.u16.csv second)
if(NOT first STREQUAL second)
  message(FATAL_ERROR "make-data.py wrote other rows the second time")
endif()
