# Writes the desktop entry and the man pages, which name installed paths, for a prefix: at build
# time for the configured one, and when installing (install_written_files.cmake) for the one
# given then (`cmake --install --prefix`, or /usr when CPack builds the package); and compresses
# the pages and the changelog.
#
# In: CMAKE_INSTALL_PREFIX; set by whoever runs it: LUMIBLEND_SOURCE_DIR (the templates),
# LUMIBLEND_OUTPUT_DIR, LUMIBLEND_VERSION, and LUMIBLEND_BINDIR and LUMIBLEND_SAMPLESDIR,
# relative to the prefix or absolute.

foreach(dir LUMIBLEND_BINDIR LUMIBLEND_SAMPLESDIR)
  cmake_path(ABSOLUTE_PATH ${dir} BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE)
endforeach()

# One argument of a desktop entry's Exec line: quoted, so a path may hold spaces, with the
# quoting's own escapes, then the value escapes on top, and field codes kept literal.
function(desktop_exec_argument result value)
  foreach(special [[\]] [["]] [[`]] [[$]])
    string(REPLACE "${special}" "\\${special}" value "${value}")
  endforeach()
  string(REPLACE [[\]] [[\\]] value "${value}")
  string(REPLACE "%" "%%" value "${value}")
  set(${result} "\"${value}\"" PARENT_SCOPE)
endfunction()

desktop_exec_argument(program "${LUMIBLEND_BINDIR}/lumiblend")
desktop_exec_argument(samples "${LUMIBLEND_SAMPLESDIR}")
# Two files opened with it fade into each other (%F, a field code, stays as it is); started from
# the menu with none, it shows the samples.
set(LUMIBLEND_EXEC "${program} --pictures ${samples} %F")
set(LUMIBLEND_EXEC_WINDOWED "${program} --windowed --pictures ${samples} %F")
configure_file(${LUMIBLEND_SOURCE_DIR}/lumiblend.desktop.in ${LUMIBLEND_OUTPUT_DIR}/lumiblend.desktop @ONLY)

# In a man page a backslash starts an escape, a plain dash may print as a hyphen, and a double
# quote would end the macro argument the path is given in. The pages set the path in a line of
# its own without filling, so no prefix is too long for the page: a long one runs past the margin.
set(LUMIBLEND_SAMPLES "${LUMIBLEND_SAMPLESDIR}")
string(REPLACE [[\]] [[\e]] LUMIBLEND_SAMPLES "${LUMIBLEND_SAMPLES}")
string(REPLACE "-" [[\-]] LUMIBLEND_SAMPLES "${LUMIBLEND_SAMPLES}")
string(REPLACE [["]] [[\(dq]] LUMIBLEND_SAMPLES "${LUMIBLEND_SAMPLES}")
# The man pages and the changelog are installed compressed, as Debian ships them; with no name or
# time in the gzip header, the same text gives the same bytes on every build.
function(write_compressed text)
  cmake_path(GET text FILENAME name)
  execute_process(COMMAND gzip -9n --stdout ${text}
    OUTPUT_FILE ${LUMIBLEND_OUTPUT_DIR}/${name}.gz RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "cannot compress ${text}: gzip ${status}")
  endif()
endfunction()

foreach(page lumiblend.1 lumiblend-record.1)
  configure_file(${LUMIBLEND_SOURCE_DIR}/${page}.in ${LUMIBLEND_OUTPUT_DIR}/${page} @ONLY)
  write_compressed(${LUMIBLEND_OUTPUT_DIR}/${page})
endforeach()
write_compressed(${LUMIBLEND_SOURCE_DIR}/changelog)
