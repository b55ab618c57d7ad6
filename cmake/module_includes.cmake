# Run by the build (cmake -P) for one module: every "<module>/..." include in
# the module's folder must name the module itself or one its row allows.
# Anything else stops the build, naming the file, the line and the row.
#   -DMODULE=<name> -DFOLDER=<src folder> -DALLOWED=<a,b,...>
#   -DMODULES=<every module, a,b,...> -DSTAMP=<file touched when all is well>
cmake_policy(VERSION 3.25)
string(REPLACE "," ";" allowed "${ALLOWED}")
string(REPLACE "," ";" modules "${MODULES}")
file(GLOB files ${FOLDER}/*.h ${FOLDER}/*.cpp ${FOLDER}/*.c ${FOLDER}/*.in)
set(refused "")
foreach(file ${files})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line ${lines})
    if(NOT line MATCHES "\"([^/\"]+)/")
      continue()
    endif()
    set(included ${CMAKE_MATCH_1})
    if(NOT included IN_LIST modules OR included STREQUAL MODULE OR included IN_LIST allowed)
      continue()
    endif()
    get_filename_component(name ${file} NAME)
    string(STRIP "${line}" line)
    string(APPEND refused "\n  ${MODULE}/${name}: ${line}")
  endforeach()
endforeach()
if(refused)
  string(REPLACE ";" ", " row "${allowed}")
  message(FATAL_ERROR "module ${MODULE} may include only: ${row} (its row in src/${MODULE}/CMakeLists.txt)"
    "; refused:${refused}")
endif()
file(TOUCH ${STAMP})
