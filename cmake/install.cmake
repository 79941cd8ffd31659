# `cmake --install`: the library, its public headers (include/gridmantle/*.h,
# included as "gridmantle/gridmantle.h"; nothing of src/), the program,
# a CMake package with the imported target Gridmantle::gridmantle, and a
# pkg-config file. The library is static, so both name its dependencies.
include(CMakePackageConfigHelpers)

install(TARGETS gridmantle_lib EXPORT GridmantleTargets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(TARGETS gridmantle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${GM_PUBLIC_HEADERS} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/gridmantle)

set(GM_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Gridmantle)
install(EXPORT GridmantleTargets NAMESPACE Gridmantle:: DESTINATION ${GM_CMAKE_DIR})
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/GridmantleConfig.cmake.in
  ${CMAKE_BINARY_DIR}/GridmantleConfig.cmake INSTALL_DESTINATION ${GM_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/GridmantleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/GridmantleConfig.cmake ${CMAKE_BINARY_DIR}/GridmantleConfigVersion.cmake
        DESTINATION ${GM_CMAKE_DIR})

file(RELATIVE_PATH GM_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" GM_PC_TO_PREFIX "${GM_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/gridmantle.pc.in ${CMAKE_BINARY_DIR}/gridmantle.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/gridmantle.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
