# What the Linux cross builds share; each toolchain file sets
# CMAKE_SYSTEM_PROCESSOR, CONVERTER_CROSS_TARGET (the GNU target triple whose
# compilers Debian installs as TARGET-gcc and TARGET-g++) and, where the
# target's programs do not run here, CONVERTER_CROSS_EMULATOR (a qemu-user
# program), then includes this file.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${CONVERTER_CROSS_TARGET}-gcc)
set(CMAKE_CXX_COMPILER ${CONVERTER_CROSS_TARGET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${CONVERTER_CROSS_TARGET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Linked -static, so that qemu-user needs no copy of the target's shared
# libraries and their loader.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs, and GoogleTest's test discovery, run under the emulator.
if(CONVERTER_CROSS_EMULATOR)
  find_program(CONVERTER_EMULATOR NAMES ${CONVERTER_CROSS_EMULATOR} REQUIRED)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CONVERTER_EMULATOR})
endif()
