# The kinds of target this project is made of.

find_package(GTest REQUIRED)
include(GoogleTest)

# Gives a target a file name of the form NAME.EXT, and lets it find its libraries beside itself.
function(kvx_name_file target file directory)
  cmake_path(GET file STEM stem)
  cmake_path(GET file EXTENSION extension)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${stem} SUFFIX ${extension}
    RUNTIME_OUTPUT_DIRECTORY ${directory} LIBRARY_OUTPUT_DIRECTORY ${directory}
    BUILD_WITH_INSTALL_RPATH ON INSTALL_RPATH "$ORIGIN")
endfunction()

# kvx_program(<target> <FILE.EXE> <source>...)
function(kvx_program target file)
  add_executable(${target} ${ARGN})
  kvx_name_file(${target} ${file} ${KVX_BIN_DIR})
endfunction()

# kvx_library(<target> <FILE.DLL> <source>...); its public headers are those in include/.
# Once loaded it stays, because exit lists and the layer's threads point into it.
function(kvx_library target file)
  add_library(${target} SHARED ${ARGN})
  kvx_name_file(${target} ${file} ${KVX_BIN_DIR})
  target_include_directories(${target} PUBLIC include)
  target_link_libraries(${target} PUBLIC base)
  target_link_options(${target} PRIVATE LINKER:-z,defs LINKER:-z,nodelete)
endfunction()

# kvx_exports(<target> <pattern>...): the library exports these C names and nothing else.
function(kvx_exports target)
  set(script ${CMAKE_CURRENT_BINARY_DIR}/${target}.exports)
  file(CONFIGURE OUTPUT ${script} CONTENT "{ global: ${ARGN}; local: *; };\n")
  target_link_options(${target} PRIVATE LINKER:--version-script=${script})
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
endfunction()

# Ends the target's file with the version stamp.
function(kvx_stamp target)
  add_custom_command(TARGET ${target} POST_BUILD VERBATIM
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/stamp.sh ${KVX_VERSION_LABEL} $<TARGET_FILE:${target}>)
endfunction()

# kvx_test(<target> SOURCES <source>... [LIBRARIES <target>...] [NEEDS <target>...])
# NEEDS names what the tests start or load at run time.
function(kvx_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;LIBRARIES;NEEDS")
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE test_main ${arg_LIBRARIES})
  target_compile_options(${target} PRIVATE -O0)
  if(arg_NEEDS)
    add_dependencies(${target} ${arg_NEEDS})
  endif()
  gtest_discover_tests(${target} TEST_PREFIX ${target}: DISCOVERY_MODE PRE_TEST
                       DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES TIMEOUT 300)
endfunction()

# kvx_embed(<target> <file>...): lets the target's sources #include "NAME.inc" for the bytes of a file.
function(kvx_embed target)
  set(directory ${CMAKE_CURRENT_BINARY_DIR}/embedded)
  foreach(file IN LISTS ARGN)
    cmake_path(ABSOLUTE_PATH file NORMALIZE)
    cmake_path(GET file FILENAME name)
    file(READ ${file} digits HEX)
    string(REGEX REPLACE "(..)" "0x\\1," bytes "${digits}")
    file(CONFIGURE OUTPUT ${directory}/${name}.inc CONTENT "${bytes}\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  endforeach()
  target_include_directories(${target} PRIVATE ${directory})
endfunction()
