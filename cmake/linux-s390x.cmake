# Cross-compiles for 64-bit big-endian IBM Z with Debian's s390x-linux-gnu
# compilers and runs the results under qemu-user.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CONVERTER_CROSS_TARGET s390x-linux-gnu)
set(CONVERTER_CROSS_EMULATOR qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux_cross.cmake)
