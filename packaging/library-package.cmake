# Run by cpack once the packages are made (CPACK_POST_BUILD_SCRIPTS): gives
# the package of the shared library what Debian asks of one and CPack does
# not write. CPack puts ldconfig calls into the maintainer scripts of any
# package with a shared library under /usr/lib, and has no switch to leave
# them out; Debian runs ldconfig by a trigger instead (the calls are
# deprecated, and lintian names a package without the trigger an error).
# The package is rebuilt with the trigger, without the two scripts, and with
# its shlibs file, by which dpkg-shlibdeps finds the package of the SONAME,
# and its symbols file, by which it finds the version that a program's
# symbols need: dpkg-gensymbols lists the library's symbols by the pattern
# of packaging/libmorva1.symbols, and fails (-c4) when any symbol of the
# library is not matched by it or any it promises is missing.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(name "${deb}" NAME)
  if(NOT name MATCHES "^${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME}_")
    continue()
  endif()
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/library-package")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND dpkg-deb --raw-extract "${deb}" "${tree}" COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE "${tree}/DEBIAN/postinst" "${tree}/DEBIAN/postrm")
  file(WRITE "${tree}/DEBIAN/triggers" "activate-noawait ldconfig\n")
  file(WRITE "${tree}/DEBIAN/shlibs"
    "libmorva ${CPACK_MORVA_SOVERSION} ${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} (>= ${CPACK_PACKAGE_VERSION})\n")
  execute_process(COMMAND dpkg-gensymbols -q -p${CPACK_DEBIAN_LIBRARY_PACKAGE_NAME} -P${tree}
    -v${CPACK_PACKAGE_VERSION} -c4 -I${CPACK_MORVA_SYMBOLS_FILE} -O${tree}/DEBIAN/symbols
    COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${tree}/DEBIAN/triggers" "${tree}/DEBIAN/shlibs" "${tree}/DEBIAN/symbols"
    PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${deb}"
    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
