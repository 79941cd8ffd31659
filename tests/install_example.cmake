# Installs the build into a fresh prefix and builds the embedding example
# (on the SDL2 adapter) against it as a separate project, twice: through
# find_package(Gridmantle COMPONENTS sdl2) and through pkg-config
# (gridmantle-sdl2). Then runs it once without a display (SDL's dummy
# video driver), replaying one click on the first row, which must raise
# ItemClick.
# With WITH_GTK3, the GTK 3 example is built against it both ways too. The
# API reference is installed beside them. Where the Qt adapter is built
# (QT=ON), the Qt example is built against the prefix the same two ways and
# started once without a display.
# In: BUILD_DIR, SOURCE_DIR, WORKDIR, GENERATOR, CXX, WITH_GTK3, QT.
set(prefix ${WORKDIR}/prefix)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${what} failed (${status}):\n${out}\n${err}")
  endif()
  set(last_out "${out}" PARENT_SCOPE)
endfunction()

run("install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
foreach(f lib/libgridmantle.a include/gridmantle/gridmantle.h include/gridmantle/version.h lib/pkgconfig/gridmantle.pc
          lib/cmake/Gridmantle/GridmantleConfig.cmake bin/gridmantle
          lib/libgridmantle-sdl2.a include/gridmantle/sdl2.h include/gridmantle/atspi_bridge.h
          include/gridmantle/accessibility.h lib/pkgconfig/gridmantle-sdl2.pc
          lib/cmake/Gridmantle/GridmantleSdl2.cmake share/doc/gridmantle/api/index.html)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
if(QT)
  foreach(f lib/libgridmantle-qt.a include/gridmantle/qt.h lib/pkgconfig/gridmantle-qt.pc
            lib/cmake/Gridmantle/GridmantleQt.cmake)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
endif()
# Only the public headers: include/gridmantle/*.h and the adapters', nothing of the layers.
file(GLOB_RECURSE installed_headers RELATIVE ${prefix}/include ${prefix}/include/*)
foreach(h ${installed_headers})
  if(NOT EXISTS ${SOURCE_DIR}/include/${h} AND NOT h STREQUAL "gridmantle/version.h"
     AND NOT EXISTS ${SOURCE_DIR}/adapters/sdl2/include/${h} AND NOT EXISTS ${SOURCE_DIR}/adapters/atspi/include/${h}
     AND NOT EXISTS ${SOURCE_DIR}/adapters/gtk3/include/${h} AND NOT EXISTS ${SOURCE_DIR}/adapters/qt/include/${h})
    message(FATAL_ERROR "installed but not a public header of include/gridmantle: include/${h}")
  endif()
endforeach()

# The package gives its targets and nothing else to a host's project.
run("find the package from a host project" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/package_scope
    -B ${WORKDIR}/scope -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
if(NOT last_out MATCHES "package scope: clean")
  message(FATAL_ERROR "the package scope check did not run:\n${last_out}")
endif()

run("configure the example" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/embed -B ${WORKDIR}/build -G ${GENERATOR}
    -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
run("build the example" ${CMAKE_COMMAND} --build ${WORKDIR}/build)

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
run("pkg-config" pkg-config --cflags --libs gridmantle-sdl2)
separate_arguments(flags UNIX_COMMAND "${last_out}")
# The compiler needs only the installed headers (and SDL's, for the example).
run("pkg-config --cflags" pkg-config --cflags gridmantle)
string(STRIP "${last_out}" cflags)
if(NOT cflags MATCHES "^-I[^ ]*/include -std=c\\+\\+20$")
  message(FATAL_ERROR "gridmantle.pc gives the compiler more than a host needs: ${cflags}")
endif()
run("build the example with pkg-config" ${CXX} -o ${WORKDIR}/embed-pc ${SOURCE_DIR}/examples/embed/main.cpp ${flags})

if(WITH_GTK3)
  foreach(f lib/libgridmantle-gtk3.a include/gridmantle/gtk3.h lib/pkgconfig/gridmantle-gtk3.pc
            lib/cmake/Gridmantle/GridmantleGtk3.cmake)
    if(NOT EXISTS ${prefix}/${f})
      message(FATAL_ERROR "not installed: ${f}")
    endif()
  endforeach()
  run("configure the GTK 3 example" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/gtk3 -B ${WORKDIR}/gtk3
      -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
  run("build the GTK 3 example" ${CMAKE_COMMAND} --build ${WORKDIR}/gtk3)
  run("pkg-config gridmantle-gtk3" pkg-config --cflags --libs gridmantle-gtk3)
  separate_arguments(gtk_flags UNIX_COMMAND "${last_out}")
  run("build the GTK 3 example with pkg-config" ${CXX} -std=c++20 -o ${WORKDIR}/gtk3-pc
      ${SOURCE_DIR}/examples/gtk3/main.cpp ${gtk_flags})
  # Without a display it says so: one line, status 1.
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  execute_process(COMMAND ${WORKDIR}/gtk3/gm-gtk3-example ${SOURCE_DIR}/tests/view/small.csv
                  RESULT_VARIABLE status ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR NOT err MATCHES "cannot open a window")
    message(FATAL_ERROR "the GTK 3 example without a display: status ${status}, ${err}")
  endif()
endif()

set(ENV{SDL_VIDEODRIVER} dummy)
foreach(exe ${WORKDIR}/build/embed ${WORKDIR}/embed-pc)
  run("run ${exe}" ${exe} --click 60 30)
  if(NOT last_out MATCHES "ItemClick row 0 selected")
    message(FATAL_ERROR "the click raised no ItemClick on row 0:\n${last_out}")
  endif()
endforeach()

# The Qt example, against the installed Qt adapter: find_package(Gridmantle
# COMPONENTS qt) and pkg-config (gridmantle-qt). Without a file it says how
# to call it (status 2), which shows it starts: Qt, the adapter and the
# control's library are all there. No display is needed for that.
if(QT)
  run("configure the Qt example" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/examples/qt -B ${WORKDIR}/qt-build -G ${GENERATOR}
      -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_PREFIX_PATH=${prefix})
  run("build the Qt example" ${CMAKE_COMMAND} --build ${WORKDIR}/qt-build)
  run("pkg-config gridmantle-qt" pkg-config --cflags --libs gridmantle-qt)
  separate_arguments(qt_flags UNIX_COMMAND "${last_out}")
  run("build the Qt example with pkg-config" ${CXX} -o ${WORKDIR}/gm-qt-example-pc ${SOURCE_DIR}/examples/qt/main.cpp
      ${qt_flags})
  set(ENV{QT_QPA_PLATFORM} offscreen)
  foreach(exe ${WORKDIR}/qt-build/gm-qt-example ${WORKDIR}/gm-qt-example-pc)
    execute_process(COMMAND ${exe} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 2 OR NOT err MATCHES "usage: gm-qt-example FILE.csv")
      message(FATAL_ERROR "${exe} without a file: status ${status}, not 2 with its usage:\n${out}\n${err}")
    endif()
  endforeach()
endif()
