# The AT-SPI bridge beside the SDL2 adapter: ATK and its AT-SPI bridge when
# they are there; otherwise the same library answers that it has no bridge.
option(GM_WITH_ATSPI "Expose gridmantle view to screen readers through ATK's AT-SPI bridge" ON)
if(GM_WITH_ATSPI)
  pkg_check_modules(ATSPI IMPORTED_TARGET atk atk-bridge-2.0)
  if(NOT ATSPI_FOUND)
    message(STATUS "AT-SPI bridge: off, libatk1.0-dev and libatk-bridge2.0-dev were not found; "
                   "gridmantle view will not be seen by screen readers (scripts/deps.sh installs them)")
  endif()
endif()
add_library(gridmantle_atspi STATIC ${CMAKE_CURRENT_LIST_DIR}/atspi_bridge.cpp)
set_target_properties(gridmantle_atspi PROPERTIES OUTPUT_NAME gridmantle-atspi EXPORT_NAME atspi)
target_include_directories(gridmantle_atspi PUBLIC $<BUILD_INTERFACE:${CMAKE_CURRENT_LIST_DIR}>)
target_compile_options(gridmantle_atspi PRIVATE ${GM_WARNINGS})
target_link_libraries(gridmantle_atspi PUBLIC gridmantle_lib)
if(ATSPI_FOUND)
  target_compile_definitions(gridmantle_atspi PRIVATE GM_HAVE_ATSPI=1)
  target_link_libraries(gridmantle_atspi PRIVATE PkgConfig::ATSPI)
endif()
