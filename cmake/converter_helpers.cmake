# Compiler settings shared by every target of the project.
add_library(converter_options INTERFACE)
target_compile_options(converter_options INTERFACE
  -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Wpedantic)
if(CONVERTER_WARNINGS_AS_ERRORS)
  target_compile_options(converter_options INTERFACE -Werror)
endif()
# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer on
# every target, and the preconditions checked (CONVERTER_PRECONDITION in
# precondition/precondition.h). The definition applies to every target alike, so
# that each inline function has one form in a program.
if(CONVERTER_SANITIZE)
  target_compile_options(converter_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_definitions(converter_options INTERFACE CONVERTER_CHECKED)
  target_link_options(converter_options INTERFACE -fsanitize=address,undefined)
endif()

# add_converter_library(NAME [INTERNALS TARGET] SOURCES...)
# One of the product libraries, NAME, built from the sources with the shared
# compiler settings. Others see its public headers alone, in include/ beside
# the sources, as "<layer>/....h"; its private headers stand beside its
# sources and are included by plain name. TARGET (NAME_internals unless
# given) adds the private headers for the tests, benchmarks, fuzz targets and
# tools that look inside the library.
function(add_converter_library name)
  cmake_parse_arguments(ARG "" "INTERNALS" "" ${ARGN})
  if(NOT ARG_INTERNALS)
    set(ARG_INTERNALS ${name}_internals)
  endif()
  add_library(${name} ${ARG_UNPARSED_ARGUMENTS})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include)
  target_link_libraries(${name} PRIVATE converter_options)
  add_library(${ARG_INTERNALS} INTERFACE)
  target_include_directories(${ARG_INTERNALS} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${ARG_INTERNALS} INTERFACE ${name})
endfunction()

# add_converter_test(NAME SOURCES... [LIBS lib...])
# Builds one GoogleTest program and registers each of its tests with CTest.
# CONVERTER_DEATH_TEST_STYLE is the death-test style for the tests that start
# each child afresh: "threadsafe", which executes the program again, except
# under an emulator, where the system cannot execute the program's format
# itself and "fast" forks the child alone.
function(add_converter_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT ARG_SOURCES)
    set(ARG_SOURCES ${ARG_UNPARSED_ARGUMENTS})
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main converter_options)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND NOT WIN32)
    target_compile_definitions(${name} PRIVATE CONVERTER_DEATH_TEST_STYLE="fast")
  else()
    target_compile_definitions(${name} PRIVATE CONVERTER_DEATH_TEST_STYLE="threadsafe")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()
