# Run by the install (install.cmake): writes the desktop entry into the prefix
# being installed to, its Exec naming the installed program by its full path
# there, and lists it in the install's manifest as file(INSTALL) lists the
# other files. The values taken when configuring come from the file that
# tavro_entry_vars names: the template and its values, and the entry's and the
# program's places under the prefix (or absolute).
include(${tavro_entry_vars})
cmake_path(ABSOLUTE_PATH tavro_entry_program BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
  OUTPUT_VARIABLE tavro_exec)
cmake_path(ABSOLUTE_PATH tavro_entry_file BASE_DIRECTORY "${CMAKE_INSTALL_PREFIX}" NORMALIZE
  OUTPUT_VARIABLE tavro_entry_path)

# As the Desktop Entry Specification reads Exec: an argument holding one of
# its reserved characters is quoted, and inside the quotes ", `, $ and \ take
# a backslash; a % is doubled anywhere. The value's own escapes come last: a
# backslash doubled, line breaks and tabs written as \n, \r and \t.
if(tavro_exec MATCHES "[ \t\n\"'\\\\<>~|&;$*?#()`]")
  string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" tavro_exec "${tavro_exec}")
  set(tavro_exec "\"${tavro_exec}\"")
endif()
string(REPLACE "%" "%%" tavro_exec "${tavro_exec}")
string(REPLACE "\\" "\\\\" tavro_exec "${tavro_exec}")
string(REPLACE "\n" "\\n" tavro_exec "${tavro_exec}")
string(REPLACE "\r" "\\r" tavro_exec "${tavro_exec}")
string(REPLACE "\t" "\\t" tavro_exec "${tavro_exec}")

message(STATUS "Installing: $ENV{DESTDIR}${tavro_entry_path}")
configure_file(${tavro_entry_template} "$ENV{DESTDIR}${tavro_entry_path}" @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${tavro_entry_path}")
