# Cross-compiles for 64-bit Windows with mingw-w64 and runs the results under
# wine. The posix thread model: the win32 model of GCC 12 has no std::mutex,
# which GoogleTest needs. Linked -static, so that an .exe needs only the
# system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs, and GoogleTest's test discovery, run under wine.
include(${CMAKE_CURRENT_LIST_DIR}/converter_wine.cmake)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CONVERTER_WINE_COMMAND})
