# tavro_module_includes(<target> <modules...>)
# The module's "may include" row, held by the build: before <target> is
# built, every "<module>/..." include in its folder is checked against the
# modules named here (module_includes.cmake), again whenever a file of the
# folder changes; an include outside the row stops the build.
function(tavro_module_includes target)
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/src/*)
  set(modules "")
  foreach(entry ${entries})
    if(IS_DIRECTORY ${CMAKE_SOURCE_DIR}/src/${entry})
      list(APPEND modules ${entry})
    endif()
  endforeach()
  get_filename_component(module ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/*.c ${CMAKE_CURRENT_SOURCE_DIR}/*.in)
  string(REPLACE ";" "," allowed "${ARGN}")
  string(REPLACE ";" "," modules "${modules}")
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_includes.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DFOLDER=${CMAKE_CURRENT_SOURCE_DIR} -DALLOWED=${allowed}
      -DMODULES=${modules} -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/module_includes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/module_includes.cmake
    COMMENT "Checking the includes of ${module} against its row"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS ${stamp})
  add_dependencies(${target} ${target}_includes)
endfunction()

# Every library the modules take from pkg-config, in one target: what the
# program links besides its own code (the third-party notices are made from
# a program linked with it alone).
add_library(tavro_linked_libraries INTERFACE)

# tavro_module(<name> [DEPS <modules...>] [PKG <pkg-config modules...>])
# One static library per src/<name>/ folder, built from every .cpp in it.
# Headers are included as "<name>/<file>.h" from src/. DEPS is the module's
# row: the modules it links and the only ones it may include.
function(tavro_module name)
  cmake_parse_arguments(M "" "" "DEPS;PKG" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${M_DEPS} Threads::Threads)
  foreach(pkg ${M_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} id)
    pkg_check_modules(${id} REQUIRED IMPORTED_TARGET GLOBAL ${pkg})
    target_link_libraries(${name} PUBLIC PkgConfig::${id})
    target_link_libraries(tavro_linked_libraries INTERFACE PkgConfig::${id})
  endforeach()
  tavro_module_includes(${name} ${M_DEPS})
endfunction()

# tavro_tests(<name> [DEPS <targets...>])
# One GoogleTest binary per tests/<name>/ folder, built from every .cpp in it,
# plus the shared builders in tests/fixtures/. Its tests carry two labels: the
# folder's name, and "headless": none needs a display, WebKitWebDriver or
# lintian, so a build machine runs them (ctest -L headless).
function(tavro_tests name)
  cmake_parse_arguments(T "" "" "DEPS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_executable(${name}_tests ${srcs})
  target_include_directories(${name}_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name}_tests PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name}_tests
    WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
    DISCOVERY_TIMEOUT 60
    TEST_LIST ${name}_discovered)
  # The discovery's PROPERTIES cannot carry a list of labels, so both are set
  # on the discovered tests once CTest has read their names.
  set(labels ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${labels} "if(${name}_discovered)\n"
    "  set_tests_properties(\${${name}_discovered} PROPERTIES LABELS \"${name};headless\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels})
endfunction()
