# The Python module "morva": the package python/morva/ and its extension
# _morva, gathered in the build tree's python/ directory so that
# PYTHONPATH=build/python imports it as installed.
set(MORVA_PYTHON_DIR ${CMAKE_BINARY_DIR}/python/morva)
# NO_EXTRAS: no link-time optimisation, which only repeats the work for
# a module that just calls into the archive, and whose serial-compilation
# note would be the one line of a clean build that is no compilation.
pybind11_add_module(_morva NO_EXTRAS ${CMAKE_SOURCE_DIR}/python/_morva.cpp)
set_target_properties(_morva PROPERTIES CXX_VISIBILITY_PRESET hidden)
target_link_libraries(_morva PRIVATE morva_library)
# The library's decoder of UTF-8 into the two-byte units of a str.
target_include_directories(_morva PRIVATE ${CMAKE_SOURCE_DIR}/library)
# The converter's archive of ICU is not position-independent.
set_target_properties(_morva PROPERTIES MORVA_SHARED_ICU ON
  LIBRARY_OUTPUT_DIRECTORY ${MORVA_PYTHON_DIR})
file(GLOB MORVA_PYTHON_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/python/morva/*)
set(MORVA_PYTHON_COPIES)
foreach(source ${MORVA_PYTHON_FILES})
  get_filename_component(name ${source} NAME)
  add_custom_command(OUTPUT ${MORVA_PYTHON_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${MORVA_PYTHON_DIR}/${name}
    DEPENDS ${source} VERBATIM)
  list(APPEND MORVA_PYTHON_COPIES ${MORVA_PYTHON_DIR}/${name})
endforeach()
add_custom_target(morva_python_package ALL DEPENDS ${MORVA_PYTHON_COPIES})
add_dependencies(_morva morva_python_package)

# Installed for Debian's python3 (/usr/lib/python3/dist-packages under the
# prefix /usr); MORVA_PYTHON_INSTALL_DIR chooses another place, e.g. the
# user's site-packages (see the README).
set(MORVA_PYTHON_INSTALL_DIR lib/python3/dist-packages CACHE STRING
  "Where the Python package morva is installed, relative to the prefix or absolute")
install(TARGETS _morva LIBRARY DESTINATION ${MORVA_PYTHON_INSTALL_DIR}/morva COMPONENT python)
install(FILES ${MORVA_PYTHON_FILES} DESTINATION ${MORVA_PYTHON_INSTALL_DIR}/morva COMPONENT python)

# The module's tests: pytest from Debian's python3-pytest, against the
# programs of this build.
if(MORVA_TESTS)
  add_test(NAME python.module
    COMMAND ${Python3_EXECUTABLE} -m pytest -q -p no:cacheprovider ${CMAKE_SOURCE_DIR}/python/tests)
  set_tests_properties(python.module PROPERTIES TIMEOUT 900 ENVIRONMENT
    "PYTHONPATH=${CMAKE_BINARY_DIR}/python;MORVA_BINARY=$<TARGET_FILE:morva>;MORVA_EXPORT_BINARY=$<TARGET_FILE:morva-export>;MORVA_CORPUS_BINARY=$<TARGET_FILE:morva-corpus>;MORVA_CORPUS_DIR=${CMAKE_SOURCE_DIR}/corpus;MORVA_E2E_DIR=${CMAKE_SOURCE_DIR}/tests/e2e;PYTHONDONTWRITEBYTECODE=1")
endif()
