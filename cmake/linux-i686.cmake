# Cross-compiles for 32-bit x86 with Debian's i686-linux-gnu compilers. The
# results run on an x86-64 machine as they are: no emulator.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CONVERTER_CROSS_TARGET i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
