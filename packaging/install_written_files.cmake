# Runs when installing: writes the desktop entry, the man pages and the changelog for the prefix
# of this install into a scratch folder, installs them from there, and removes the folder, so
# that an install into another prefix (a test's, a package's) leaves none of its pages in the
# build. The build's own, in packaging/installed/, are for the configured prefix.
#
# In: CMAKE_INSTALL_PREFIX; set by the install rule before it: what write_installed_files.cmake
# takes but LUMIBLEND_OUTPUT_DIR, and LUMIBLEND_SCRATCH_DIR, LUMIBLEND_APPLICATIONSDIR,
# LUMIBLEND_MANDIR and LUMIBLEND_DOCDIR, relative to the prefix or absolute.

set(LUMIBLEND_OUTPUT_DIR "${LUMIBLEND_SCRATCH_DIR}")
file(REMOVE_RECURSE "${LUMIBLEND_OUTPUT_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/write_installed_files.cmake")
foreach(dir LUMIBLEND_APPLICATIONSDIR LUMIBLEND_MANDIR LUMIBLEND_DOCDIR)
  cmake_path(ABSOLUTE_PATH ${dir} BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
endforeach()
# file(INSTALL) is what the install rules themselves run: it honours DESTDIR and lists each file
# in the install manifest.
file(INSTALL DESTINATION "${LUMIBLEND_APPLICATIONSDIR}" TYPE FILE FILES "${LUMIBLEND_OUTPUT_DIR}/lumiblend.desktop")
file(INSTALL DESTINATION "${LUMIBLEND_MANDIR}/man1" TYPE FILE
  FILES "${LUMIBLEND_OUTPUT_DIR}/lumiblend.1.gz" "${LUMIBLEND_OUTPUT_DIR}/lumiblend-record.1.gz")
file(INSTALL DESTINATION "${LUMIBLEND_DOCDIR}" TYPE FILE FILES "${LUMIBLEND_OUTPUT_DIR}/changelog.gz")
file(REMOVE_RECURSE "${LUMIBLEND_OUTPUT_DIR}")
