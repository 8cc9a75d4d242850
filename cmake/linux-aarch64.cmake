# Cross-compiles for 64-bit Arm with Debian's aarch64-linux-gnu compilers and
# runs the results under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CONVERTER_CROSS_TARGET aarch64-linux-gnu)
set(CONVERTER_CROSS_EMULATOR qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
