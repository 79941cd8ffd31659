# `gridmantle view` without a display: a bad file or option is one line on
# standard error and a non-zero status before any window opens; with SDL's
# dummy video driver a good file shows its first frame and the viewer ends by
# itself. In: GM, DATA.
set(ENV{SDL_VIDEODRIVER} dummy)
set(failures "")
foreach(c "missing file|${DATA}.none|1|No such file or directory"
          "bad size|${DATA}~--size~3|1|--size: expected WIDTHxHEIGHT"
          "bad frame count|${DATA}~--frames~0|2|--frames: expected a number from 1 up"
          "bad scale|${DATA}~--scale~4.5|1|--scale: expected a number from 1 to 4"
          "unknown option|${DATA}~--frobnicate|2|unknown option --frobnicate")
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 args)
  list(GET parts 2 want_status)
  list(GET parts 3 want_err)
  string(REPLACE "~" ";" args "${args}")
  execute_process(COMMAND ${GM} view ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL want_status OR NOT err MATCHES "^gridmantle view: [^\n]*${want_err}")
    string(APPEND failures "${name}: status ${status} (want ${want_status}), stderr: ${err}\n")
  endif()
endforeach()
# No display: SDL's offscreen and dummy drivers are not taken in its place
# unless SDL_VIDEODRIVER asks for one; the viewer says so in one line at once.
# (The display number is one no X server here listens on.)
unset(ENV{SDL_VIDEODRIVER})
unset(ENV{WAYLAND_DISPLAY})
foreach(display "" ":4711")
  if(display STREQUAL "")
    unset(ENV{DISPLAY})
    set(want "no display \\(DISPLAY and WAYLAND_DISPLAY are not set\\)")
  else()
    set(ENV{DISPLAY} ${display})
    set(want "no display answers at DISPLAY=${display}")
  endif()
  execute_process(COMMAND ${GM} view ${DATA} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 10)
  if(NOT status EQUAL 1 OR NOT err MATCHES "^gridmantle view: cannot open a window: ${want}\n$")
    string(APPEND failures "no display (DISPLAY '${display}'): status ${status}, stderr: ${err}\n")
  endif()
endforeach()
set(ENV{SDL_VIDEODRIVER} dummy)

# Help on standard output; an unknown option or a missing file in one line.
execute_process(COMMAND ${GM} view --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "^usage: gridmantle view FILE.csv" OR NOT err STREQUAL "")
  string(APPEND failures "view --help: status ${status}\nstdout: ${out}\nstderr: ${err}\n")
endif()
foreach(c "--frobnicate|unknown option --frobnicate \\(see gridmantle view --help\\)"
          "--log-events|FILE.csv is missing \\(see gridmantle view --help\\)")
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 arg)
  list(GET parts 1 want)
  execute_process(COMMAND ${GM} view ${arg} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR NOT err MATCHES "^gridmantle view: ${want}\n$")
    string(APPEND failures "view ${arg}: status ${status}, stderr: ${err}\n")
  endif()
endforeach()

execute_process(COMMAND ${GM} view ${DATA} --frames 1 --log-frames --fixed-metrics
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT status EQUAL 0 OR NOT out MATCHES "frames 1 first [0-9.]+ ms worst [0-9.]+ ms\n$" OR NOT err MATCHES "30 rows")
  string(APPEND failures "the first frame of a good file: status ${status}\n${out}${err}\n")
endif()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
