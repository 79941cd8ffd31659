# `gridmantle render` from the command line: each bad input gives one line on
# standard error and a non-zero status, and writes no picture; a good file
# gives a picture of the asked size. In: GM, DATA (a CSV file), WORKDIR.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
set(png ${WORKDIR}/out.png)

# case name | arguments (~-separated) | expected status | stderr must match
set(cases
  "missing file|${WORKDIR}/none.csv~-o~${png}|1|^gridmantle render: [^\n]*none.csv: No such file or directory\n$"
  "directory|${WORKDIR}~-o~${png}|1|is a directory"
  "empty file|${WORKDIR}/empty.csv~-o~${png}|1|the file is empty\n$"
  "no output|${DATA}|2|-o OUT.png is missing"
  "no file|-o~${png}|2|FILE.csv is missing"
  "bad size|${DATA}~-o~${png}~--size~12|1|--size: expected WIDTHxHEIGHT[^\n]*'12'\n$"
  "zero size|${DATA}~-o~${png}~--size~0x10|1|--size: expected WIDTHxHEIGHT"
  "huge size|${DATA}~-o~${png}~--size~100000x10|1|--size: expected WIDTHxHEIGHT"
  "bad colour|${DATA}~-o~${png}~--colors~red,,,|1|--colors: 'red' is not a colour"
  "three colours|${DATA}~-o~${png}~--colors~1,2,3|1|--colors: expected four places"
  "bad font size|${DATA}~-o~${png}~--font~DejaVu Sans~-3|1|--font: the size must be"
  "font without size|${DATA}~-o~${png}~--font~DejaVu Sans|1|--font: a value is missing"
  "bad row|${DATA}~-o~${png}~--select~x|1|--select: expected a number"
  "unknown option|${DATA}~-o~${png}~--frobnicate|2|unknown option --frobnicate"
  "two files|${DATA}~${DATA}~-o~${png}|1|one file only"
  "unwritable picture|${DATA}~-o~${WORKDIR}/no/such/dir/out.png|1|^gridmantle render: cannot open [^\n]*out.png for writing: No such file or directory\n$"
  "row beyond the list|${DATA}~-o~${png}~--select~100000|1|--select 100000: the file has [0-9]+ rows\n$"
  "column beyond the list|${DATA}~-o~${png}~--password~99|1|--password 99: the file has [0-9]+ columns\n$"
  "scale below 1|${DATA}~-o~${png}~--scale~0.5|1|--scale: expected a number from 1 to 4, got '0.5'\n$"
  "scale above 4|${DATA}~-o~${png}~--scale~5|1|--scale: expected a number from 1 to 4"
  "scale not a number|${DATA}~-o~${png}~--scale~2x|1|--scale: expected a number from 1 to 4"
  "scale without value|${DATA}~-o~${png}~--scale|1|--scale: a value is missing"
)
file(WRITE ${WORKDIR}/empty.csv "")

set(failures "")
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 2 want_status)
  list(GET parts 3 want_err)
  list(GET parts 1 args)
  string(REPLACE "~" ";" args "${args}")
  string(REPLACE "\\n" "\n" want_err "${want_err}")
  file(REMOVE ${png})
  execute_process(COMMAND ${GM} render ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REGEX MATCHALL "\n" lines "${err}")
  list(LENGTH lines nlines)
  if(NOT status EQUAL want_status OR NOT err MATCHES "${want_err}" OR EXISTS ${png})
    string(APPEND failures "${name}: status ${status} (want ${want_status}), stderr: ${err}\n")
  elseif(want_status EQUAL 1 AND NOT nlines EQUAL 1)
    string(APPEND failures "${name}: ${nlines} lines on stderr, want one: ${err}\n")
  endif()
endforeach()

execute_process(COMMAND ${GM} render ${DATA} -o ${png} --size 320x200 --fixed-metrics
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${png} OR NOT out MATCHES "read as narrow code page")
  string(APPEND failures "a good file: status ${status}, ${out}${err}\n")
else()
  # The PNG's IHDR: width and height as 32-bit big-endian numbers at bytes 16 and 20.
  file(READ ${png} ihdr OFFSET 16 LIMIT 8 HEX)
  if(NOT ihdr STREQUAL "00000140000000c8")
    string(APPEND failures "a good file: the picture is not 320x200 (IHDR ${ihdr})\n")
  endif()
endif()

# At --scale 2 the picture has twice the pixels each way; mirrored, it is
# another picture of the same size.
set(png2 ${WORKDIR}/scaled.png)
execute_process(COMMAND ${GM} render ${DATA} -o ${png2} --size 320x200 --fixed-metrics --scale 2 --rtl
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS ${png2} OR NOT out MATCHES "640x400 picture")
  string(APPEND failures "--scale 2 --rtl: status ${status}, ${out}${err}\n")
else()
  file(READ ${png2} ihdr OFFSET 16 LIMIT 8 HEX)
  if(NOT ihdr STREQUAL "0000028000000190")
    string(APPEND failures "--scale 2 --rtl: the picture is not 640x400 (IHDR ${ihdr})\n")
  endif()
endif()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
