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
# An adapter adds itself beside it: its targets in an export set of its own
# and a Gridmantle<Name>.cmake in GM_CMAKE_DIR that includes them and sets
# Gridmantle_<component>_FOUND; GridmantleConfig.cmake includes each.
configure_file(${CMAKE_SOURCE_DIR}/cmake/GridmantleConfig.cmake.in ${CMAKE_BINARY_DIR}/GridmantleConfig.cmake @ONLY)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/GridmantleConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/GridmantleConfig.cmake ${CMAKE_BINARY_DIR}/GridmantleConfigVersion.cmake
        DESTINATION ${GM_CMAKE_DIR})

# The pkg-config file carries what a host needs and no more: the include
# directory and C++20 for the compiler (none of the dependencies' headers is
# needed), the library and its dependencies' link flags for the linker.
set(GM_PC_DEP_LIBS)
foreach(dep ${GM_LINK_DEPS})
  list(APPEND GM_PC_DEP_LIBS ${${dep}_LDFLAGS})
endforeach()
list(REMOVE_DUPLICATES GM_PC_DEP_LIBS)
list(JOIN GM_PC_DEP_LIBS " " GM_PC_DEP_LIBS)
file(RELATIVE_PATH GM_PC_TO_PREFIX ${CMAKE_INSTALL_FULL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" GM_PC_TO_PREFIX "${GM_PC_TO_PREFIX}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/gridmantle.pc.in ${CMAKE_BINARY_DIR}/gridmantle.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/gridmantle.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
