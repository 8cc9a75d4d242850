# CONVERTER_WINE_COMMAND: the command that runs a Windows program under wine
# in the prefix the tests use, $WINEPREFIX when it is set at configure time,
# else build/wine of this tree. Shared by the mingw-w64 toolchain file and the
# end-to-end tests of a Windows build.
find_program(CONVERTER_WINE NAMES wine wine64 REQUIRED)
if(DEFINED ENV{WINEPREFIX} AND NOT "$ENV{WINEPREFIX}" STREQUAL "")
  set(CONVERTER_WINEPREFIX "$ENV{WINEPREFIX}")
else()
  get_filename_component(CONVERTER_WINEPREFIX "${CMAKE_CURRENT_LIST_DIR}/../build/wine" ABSOLUTE)
endif()
set(CONVERTER_WINE_COMMAND env "WINEPREFIX=${CONVERTER_WINEPREFIX}" ${CONVERTER_WINE})
