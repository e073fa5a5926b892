# libmorva and the Python module, included by the top-level CMakeLists.txt.
# On Debian the library goes into the multiarch directory
# (lib/x86_64-linux-gnu), where the loader and pkg-config look also under
# /usr/local, and where the package's pkg-config file must be for a cross
# build to find it.
if(CMAKE_LIBRARY_ARCHITECTURE AND EXISTS /etc/debian_version)
  set(CMAKE_INSTALL_LIBDIR lib/${CMAKE_LIBRARY_ARCHITECTURE} CACHE PATH "Object code libraries (LIBDIR)")
endif()
include(GNUInstallDirs)

file(GLOB MORVA_LIBRARY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/library/*.cpp)
find_package(Threads REQUIRED)
# Both forms of libmorva are the interfaces' code and the objects of the
# converter, the catalogue and the exports, built with the converter's own
# headers (never installed).
function(morva_library_target name type)
  add_library(${name} ${type} ${MORVA_LIBRARY_SOURCES}
    $<TARGET_OBJECTS:morva_core> $<TARGET_OBJECTS:morva_catalogue> $<TARGET_OBJECTS:morva_export>)
  set_target_properties(${name} PROPERTIES OUTPUT_NAME morva POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
    PRIVATE ${CMAKE_SOURCE_DIR}/library
    $<TARGET_PROPERTY:morva_core,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:morva_catalogue,INTERFACE_INCLUDE_DIRECTORIES>
    $<TARGET_PROPERTY:morva_export,INTERFACE_INCLUDE_DIRECTORIES>)
endfunction()

# The archive, for the tests and the Python module, which is then one file
# that works wherever it is copied.
morva_library_target(morva_library STATIC)
target_link_libraries(morva_library PUBLIC $<BUILD_INTERFACE:ICU::uc> Threads::Threads)

# The installed library: shared, with the shared ICU (the converter's ICU
# archive is not position-independent). Only the interfaces of
# include/morva/ are exported (library/libmorva.map), so that the
# converter's own names stay inside; the SONAME's number changes when a
# change of the interfaces breaks their callers.
set(MORVA_SOVERSION 1)
morva_library_target(morva_shared SHARED)
set_target_properties(morva_shared PROPERTIES VERSION ${PROJECT_VERSION} SOVERSION ${MORVA_SOVERSION} EXPORT_NAME morva
  LINK_DEPENDS ${CMAKE_SOURCE_DIR}/library/libmorva.map)
target_link_libraries(morva_shared PRIVATE ICU::uc Threads::Threads ${CMAKE_DL_LIBS})
target_link_options(morva_shared PRIVATE LINKER:--version-script=${CMAKE_SOURCE_DIR}/library/libmorva.map
  LINKER:--no-undefined)

# The shared library and its SONAME link install as the component
# "library" (the Debian package libmorva1); what building against it
# needs (the headers, the unversioned link, morva.pc, the CMake package and
# the manual page) as "development" (libmorva-dev).
install(TARGETS morva_shared EXPORT morvaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT development)
install(FILES include/morva/morva.h include/morva/morva_c.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morva
  COMPONENT development)
# pkg-config and CMake find the installed library.
file(RELATIVE_PATH MORVA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/library/morva.pc.in ${CMAKE_BINARY_DIR}/packaging/morva.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/morva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
  COMPONENT development)
include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/library/morvaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/morvaConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/morvaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(EXPORT morvaTargets NAMESPACE morva:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva
  COMPONENT development)
install(FILES ${CMAKE_BINARY_DIR}/packaging/morvaConfig.cmake ${CMAKE_BINARY_DIR}/packaging/morvaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva COMPONENT development)

# The Python module: pybind11 over the C++ interface, for Debian's python3.
# Not in sanitizer builds, whose run-time library a Python process lacks.
option(MORVA_PYTHON "Build the Python module (needs pybind11 and python3-dev)" ON)
if(MORVA_PYTHON AND NOT MORVA_SANITIZE)
  # Debian's python3, for which Debian's pybind11 and the .deb are made,
  # rather than another interpreter that happens to come first on PATH.
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3)
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module)
  find_package(pybind11 CONFIG)
  if(Python3_FOUND AND pybind11_FOUND)
    include(${CMAKE_SOURCE_DIR}/python/python.cmake)
  else()
    message(STATUS "Python module not built: python3-dev or pybind11-dev is missing")
  endif()
endif()
