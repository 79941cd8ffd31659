# The program as command-line tools behave: --help on standard output with
# status 0, --version, and a word it does not know as one line on standard
# error naming it and pointing to --help, with status 2. In: GM.
set(failures "")
# case name | arguments (~-separated) | status | stdout must match | stderr must match
# A failure names the thing and the system's reason, in one line.
set(here ${CMAKE_CURRENT_LIST_DIR})
foreach(c "help|--help|0|^usage: gridmantle script[^\n]*\n.*gridmantle view|^$"
          "help names bench's options|--help|0|bench SCENARIO --file FILE [^\n]*--fixed-metrics[^\n]*--load-threads N|^$"
          "script of a folder|script~${here}|2|^$|^error: cannot open ${here}: Is a directory\n$"
          "script of no file|script~${here}/none.gms|2|^$|^error: cannot open ${here}/none.gms: No such file or directory\n$"
          "bench unknown scenario|bench~frob~--file~x|2|^$|^gridmantle bench: unknown scenario 'frob' \\(see gridmantle bench --help\\)\n$"
          "bench load of no file|bench~load~--file~${here}/none.csv|2|^$|^gridmantle bench load: cannot load ${here}/none.csv: No such file or directory\n$"
          "bench save of a folder|bench~save~--file~${here}|2|^$|^gridmantle bench save: cannot load ${here}: Is a directory\n$"
          "short help|-h|0|^usage: gridmantle|^$"
          "version|--version|0|^gridmantle [0-9]+\\.[0-9]+\\.[0-9]+\ncpu: [a-z0-9]+\n$|^$"
          "unknown option|--frobnicate|2|^$|^gridmantle: unknown option --frobnicate \\(see gridmantle --help\\)\n$"
          "unknown command|frobnicate|2|^$|^gridmantle: unknown command 'frobnicate' \\(see gridmantle --help\\)\n$"
          "nothing|-|2|^$|^usage: gridmantle"
          "render help|render~--help|0|^usage: gridmantle render FILE.csv[^\n]*\n.*--size|^$"
          "render unknown option|render~x.csv~--frobnicate|2|^$|^gridmantle render: unknown option --frobnicate \\(see gridmantle render --help\\)\n$"
          "script help|script~--help|0|^usage: gridmantle script|^$"
          "script unknown option|script~--frobnicate|2|^$|^gridmantle script: unknown option --frobnicate \\(see gridmantle script --help\\)\n$"
          "bench help|bench~--help|0|^usage: gridmantle bench|^$"
          "bench unknown option|bench~sort~--frobnicate|2|^$|^gridmantle bench: unknown option --frobnicate \\(see gridmantle bench --help\\)\n$")
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 args)
  list(GET parts 2 want_status)
  list(GET parts 3 want_out)
  list(GET parts 4 want_err)
  string(REPLACE "~" ";" args "${args}")
  if(args STREQUAL "-")
    set(args "")
  endif()
  string(REPLACE "\\n" "\n" want_out "${want_out}")
  string(REPLACE "\\n" "\n" want_err "${want_err}")
  execute_process(COMMAND ${GM} ${args} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL want_status OR NOT out MATCHES "${want_out}" OR NOT err MATCHES "${want_err}")
    string(APPEND failures "${name}: status ${status} (want ${want_status})\nstdout: ${out}\nstderr: ${err}\n")
  endif()
endforeach()
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
