# Compiler settings shared by every target of the project.
add_library(converter_options INTERFACE)
target_compile_options(converter_options INTERFACE
  -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Wpedantic)
if(CONVERTER_WARNINGS_AS_ERRORS)
  target_compile_options(converter_options INTERFACE -Werror)
endif()
# The sanitizer build: AddressSanitizer and UndefinedBehaviorSanitizer on
# every target, and the preconditions checked (CONVERTER_PRECONDITION in
# textio/precondition.h). The definition applies to every target alike, so
# that each inline function has one form in a program.
if(CONVERTER_SANITIZE)
  target_compile_options(converter_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_definitions(converter_options INTERFACE CONVERTER_CHECKED)
  target_link_options(converter_options INTERFACE -fsanitize=address,undefined)
endif()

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

# converter_install_program(TARGET): the program's install rule, the same
# for every program of the packages: beside its texts in the Windows folder,
# in bin elsewhere.
function(converter_install_program target)
  include(GNUInstallDirs)
  if(WIN32)
    install(TARGETS ${target} RUNTIME DESTINATION . COMPONENT program)
  else()
    install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  endif()
endfunction()
