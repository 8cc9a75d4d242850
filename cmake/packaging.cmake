# What `cmake --install` and the release packages (cpack) hold:
#   the .deb:    /usr/bin/converter and /usr/bin/converter-check, their
#                manual pages (gzip-compressed), their bash completion, and in
#                /usr/share/doc/converter the README, CHANGELOG.md, the
#                license as a machine-readable copyright file and the Debian
#                changelog; a lintian override;
#   the .tar.gz: the same tree under its top folder, with LICENSE in place
#                of the Debian files; `cmake --install` the same under its
#                prefix;
#   the .zip:    converter.exe, converter-check.exe, the drop target
#                convert_dropped.cmd (src/converter), LICENSE.txt, README.txt
#                (the Windows guide, docs/windows_readme.txt), README.md and
#                CHANGELOG.txt side by side, all with CR LF line ends for
#                Windows editors and cmd.
# Install components sort the files: program (every package), license (the
# archives and a plain install) and debian (the .deb alone);
# cmake/packaging/package_config.cmake.in picks them per generator.

include(GNUInstallDirs)

set(CONVERTER_PACKAGE_MAINTAINER "converter packager <packager@example.org>" CACHE STRING
  "The .deb's Maintainer field and changelog signature, \"Name <address>\"; set it when packaging")
set(CONVERTER_COPYRIGHT_YEARS 2026)
set(CONVERTER_COPYRIGHT_HOLDER "the converter authors")

set(converter_package_dir ${PROJECT_BINARY_DIR}/package)
file(MAKE_DIRECTORY ${converter_package_dir})
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/docs/converter.1
  ${PROJECT_SOURCE_DIR}/docs/converter-check.1)

# converter_write_if_changed(FILE CONTENT): writes CONTENT to FILE unless it
# already holds it, so that an unchanged file keeps its time stamp.
function(converter_write_if_changed file content)
  file(WRITE ${file}.new "${content}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()

# converter_gzip(SOURCE TARGET): the maximal compression Debian asks for,
# without a name or time stamp in the header, so the package is the same
# byte for byte from build to build.
function(converter_gzip source target)
  execute_process(COMMAND ${CONVERTER_GZIP} -9nc ${source} OUTPUT_FILE ${target}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip of ${source} failed: ${status}")
  endif()
endfunction()

file(READ ${PROJECT_SOURCE_DIR}/LICENSE converter_license)

if(WIN32)
  string(REPLACE "\n" "\r\n" converter_license_crlf "${converter_license}")
  converter_write_if_changed(${converter_package_dir}/LICENSE.txt "${converter_license_crlf}")
  # README.txt, the guide for Windows users, the full README.md beside it,
  # and CHANGELOG.txt, named so that a double-click opens it in an editor.
  configure_file(${PROJECT_SOURCE_DIR}/docs/windows_readme.txt ${converter_package_dir}/README.txt
    @ONLY NEWLINE_STYLE CRLF)
  foreach(text README.md:README.md CHANGELOG.md:CHANGELOG.txt)
    string(REPLACE ":" ";" text ${text})
    list(GET text 0 source)
    list(GET text 1 target)
    file(READ ${PROJECT_SOURCE_DIR}/${source} converter_text)
    string(REPLACE "\n" "\r\n" converter_text_crlf "${converter_text}")
    converter_write_if_changed(${converter_package_dir}/${target} "${converter_text_crlf}")
  endforeach()
  install(FILES ${converter_package_dir}/README.txt ${converter_package_dir}/README.md
    ${converter_package_dir}/CHANGELOG.txt DESTINATION . COMPONENT program)
  install(FILES ${converter_package_dir}/LICENSE.txt DESTINATION . COMPONENT license)
else()
  find_program(CONVERTER_GZIP gzip REQUIRED)
  converter_gzip(${PROJECT_SOURCE_DIR}/docs/converter.1 ${converter_package_dir}/converter.1.gz)
  converter_gzip(${PROJECT_SOURCE_DIR}/docs/converter-check.1
    ${converter_package_dir}/converter-check.1.gz)

  # The copyright file: the license's text after its copyright line, as one
  # field of the machine-readable format (each line indented by a blank, an
  # empty line written as " .").
  string(FIND "${converter_license}" "Permission is hereby granted" converter_terms_start)
  string(SUBSTRING "${converter_license}" ${converter_terms_start} -1 converter_terms)
  string(STRIP "${converter_terms}" converter_terms)
  string(REPLACE "\n\n" "\n.\n" converter_terms "${converter_terms}")
  string(REPLACE "\n" "\n " CONVERTER_LICENSE_PARAGRAPHS " ${converter_terms}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/copyright.in
    ${converter_package_dir}/copyright @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/changelog.in
    ${converter_package_dir}/changelog @ONLY)
  converter_gzip(${converter_package_dir}/changelog ${converter_package_dir}/changelog.gz)

  install(FILES ${converter_package_dir}/converter.1.gz ${converter_package_dir}/converter-check.1.gz
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT program)
  # Where bash-completion looks for the completion of a command: a file named
  # after it, so the one completion of base names serves both programs.
  foreach(program converter converter-check)
    install(FILES ${PROJECT_SOURCE_DIR}/tools/bash_completion/converter
      DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${program}
      COMPONENT program)
  endforeach()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT license)
  # The Debian files only in the .deb, which names their component; not in
  # a plain `cmake --install`.
  install(FILES ${converter_package_dir}/copyright ${converter_package_dir}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT debian EXCLUDE_FROM_ALL)
endif()

set(CPACK_PACKAGE_NAME converter)
set(CPACK_PACKAGE_VENDOR "${CONVERTER_COPYRIGHT_HOLDER}")
set(CPACK_PACKAGE_CONTACT "${CONVERTER_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "convert numeric listings into semicolon-separated tables")
set(CPACK_PACKAGE_DESCRIPTION
  "converter reads a plain-text numeric listing, skips its free-text header by a
fixed scan for two marker lines, and writes every number as one cell of a
semicolon-separated table with a decimal comma, in 15-digit scientific
notation, ready to open in a spreadsheet that reads the decimal comma.

The tool has no options and prints no messages: given the base name BASE it
reads BASE.O, writes BASE.CSV, prints the table's name and reports its outcome
in its exit status. The output is the same byte for byte on every platform.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PROJECT_CONFIG_FILE ${converter_package_dir}/package_config.cmake)
configure_file(${PROJECT_SOURCE_DIR}/cmake/packaging/package_config.cmake.in
  ${CPACK_PROJECT_CONFIG_FILE} COPYONLY)
# Directories 0755 whatever the builder's umask, as a package must have them.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION utils)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CONVERTER_PACKAGE_MAINTAINER}")
  # Depends from the libraries and symbol versions the binary needs.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
