# libmorva and the Python module, included by the top-level CMakeLists.txt.
include(GNUInstallDirs)

file(GLOB MORVA_LIBRARY_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/library/*.cpp)
# One archive with everything a caller links: the interfaces' code and the
# objects of the converter, the catalogue and the exports.
add_library(morva_library STATIC ${MORVA_LIBRARY_SOURCES}
  $<TARGET_OBJECTS:morva_core> $<TARGET_OBJECTS:morva_catalogue> $<TARGET_OBJECTS:morva_export>)
set_target_properties(morva_library PROPERTIES OUTPUT_NAME morva POSITION_INDEPENDENT_CODE ON)
target_include_directories(morva_library
  PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include> $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>
  PRIVATE ${CMAKE_SOURCE_DIR}/library)
# The converter's own headers, for the build only (never installed).
target_include_directories(morva_library PRIVATE
  $<TARGET_PROPERTY:morva_core,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:morva_catalogue,INTERFACE_INCLUDE_DIRECTORIES>
  $<TARGET_PROPERTY:morva_export,INTERFACE_INCLUDE_DIRECTORIES>)
find_package(Threads REQUIRED)
target_link_libraries(morva_library PUBLIC $<BUILD_INTERFACE:ICU::uc> Threads::Threads)

# The library's files install as the component "library" and the Python
# module as "python", which the Debian package leaves out for now: the
# package holds the programs (the default component).
install(TARGETS morva_library EXPORT morvaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
install(FILES include/morva/morva.h include/morva/morva_c.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/morva COMPONENT library)
# pkg-config and CMake find the installed library.
file(RELATIVE_PATH MORVA_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(${CMAKE_SOURCE_DIR}/library/morva.pc.in ${CMAKE_BINARY_DIR}/packaging/morva.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/morva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT library)
include(CMakePackageConfigHelpers)
configure_package_config_file(${CMAKE_SOURCE_DIR}/library/morvaConfig.cmake.in
  ${CMAKE_BINARY_DIR}/packaging/morvaConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/packaging/morvaConfigVersion.cmake
  COMPATIBILITY SameMinorVersion)
install(EXPORT morvaTargets NAMESPACE morva:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva COMPONENT library)
install(FILES ${CMAKE_BINARY_DIR}/packaging/morvaConfig.cmake ${CMAKE_BINARY_DIR}/packaging/morvaConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/morva COMPONENT library)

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
