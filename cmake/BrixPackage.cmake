# What an installed brixPulse has besides the program and its data (the manual page, the bash
# completion, the software centre's description and the Debian documentation files), and the
# Debian package that CPack makes of the whole installation (scripts/package).
include_guard(GLOBAL)

set(BRIX_LINUX_DIR ${CMAKE_SOURCE_DIR}/resources/linux)
set(BRIX_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
set(BRIX_METAINFO ${BRIX_LINUX_DIR}/io.github.brixpulse.brixPulse.metainfo.xml)
set(BRIX_PACKAGE_MAINTAINER "The brixPulse developers <brixpulse@users.noreply.github.com>"
    CACHE STRING "The maintainer named in the Debian package and its changelog")

# The release notes in the metainfo file date each version; the manual page and the changelog take
# this version's date from there, so a release is dated in one place.
file(STRINGS ${BRIX_METAINFO} _brix_release REGEX "<release version=\"${PROJECT_VERSION}\"")
string(REGEX MATCH "date=\"([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\"" _brix_date "${_brix_release}")
if(_brix_date)
  set(BRIX_RELEASE_DATE "${CMAKE_MATCH_1}-${CMAKE_MATCH_2}-${CMAKE_MATCH_3}")
  # Debian's changelog wants the date as "Tue, 15 Dec 2026 00:00:00 +0000"; the day of the week by
  # Sakamoto's rule, which counts January and February with the year before.
  math(EXPR _year "${CMAKE_MATCH_1}")
  math(EXPR _month "${CMAKE_MATCH_2}")
  math(EXPR _day "${CMAKE_MATCH_3}")
  set(_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR _index "${_month} - 1")
  list(GET _offsets ${_index} _offset)
  if(_month LESS 3)
    math(EXPR _year "${_year} - 1")
  endif()
  math(EXPR _weekday "(${_year} + ${_year} / 4 - ${_year} / 100 + ${_year} / 400 + ${_offset} + ${_day}) % 7")
  set(_weekdays Sun Mon Tue Wed Thu Fri Sat)
  set(_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET _weekdays ${_weekday} _weekday_name)
  list(GET _months ${_index} _month_name)
  set(BRIX_RELEASE_DATE_RFC2822 "${_weekday_name}, ${CMAKE_MATCH_3} ${_month_name} ${CMAKE_MATCH_1} 00:00:00 +0000")
else()
  message(WARNING "${BRIX_METAINFO} has no release ${PROJECT_VERSION}; add one with its date.")
  set(BRIX_RELEASE_DATE "unreleased")
  string(TIMESTAMP BRIX_RELEASE_DATE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()

configure_file(${BRIX_LINUX_DIR}/brixpulse.1.in ${BRIX_PACKAGING_DIR}/brixpulse.1 @ONLY)
configure_file(${BRIX_LINUX_DIR}/changelog.Debian.in ${BRIX_PACKAGING_DIR}/changelog @ONLY)

# Installed manual pages and changelogs are compressed, without a time stamp so that the same
# sources give the same package.
find_program(BRIX_GZIP gzip REQUIRED)
set(_brix_compressed)
foreach(_name brixpulse.1 changelog)
  add_custom_command(OUTPUT ${BRIX_PACKAGING_DIR}/${_name}.gz
    COMMAND ${BRIX_GZIP} -9 -n -c ${_name} > ${_name}.gz
    DEPENDS ${BRIX_PACKAGING_DIR}/${_name}
    WORKING_DIRECTORY ${BRIX_PACKAGING_DIR}
    COMMENT "Compressing ${_name}")
  list(APPEND _brix_compressed ${BRIX_PACKAGING_DIR}/${_name}.gz)
endforeach()
add_custom_target(brix_packaging_docs ALL DEPENDS ${_brix_compressed})

# bash-completion loads completions from its directory under each prefix of XDG_DATA_DIRS; its
# pkg-config file names the folder, which is kept relative so that it follows the install prefix.
set(BRIX_BASH_COMPLETION_DIR share/bash-completion/completions)
if(PKG_CONFIG_EXECUTABLE)
  execute_process(
    COMMAND ${PKG_CONFIG_EXECUTABLE} --define-variable=prefix=/brix-prefix --variable=completionsdir bash-completion
    OUTPUT_VARIABLE _brix_completions OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE _brix_pc_result ERROR_QUIET)
  if(_brix_pc_result EQUAL 0 AND _brix_completions MATCHES "^/brix-prefix/(.+)$")
    set(BRIX_BASH_COMPLETION_DIR ${CMAKE_MATCH_1})
  endif()
endif()

install(FILES ${BRIX_PACKAGING_DIR}/brixpulse.1.gz DESTINATION share/man/man1)
install(FILES ${BRIX_LINUX_DIR}/brixpulse.bash-completion DESTINATION ${BRIX_BASH_COMPLETION_DIR} RENAME brixpulse)
install(FILES ${BRIX_LINUX_DIR}/copyright DESTINATION share/doc/brixpulse)
# A package whose version has no Debian revision is a native one, whose changelog is changelog.gz.
install(FILES ${BRIX_PACKAGING_DIR}/changelog.gz DESTINATION share/doc/brixpulse)
if(BRIX_BUILD_GUI)
  # The software centre's entry launches the desktop file, which only the window build installs.
  install(FILES ${BRIX_METAINFO} DESTINATION share/metainfo)
endif()

# The Debian package: brixpulse_<version>_<arch>.deb in build/package. Its dependencies come from
# the libraries the program links (dpkg-shlibdeps), and the program is stripped of its line tables.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brixpulse)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${BRIX_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# CPack indents the lines after the first and marks the empty one as a paragraph break.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "drum machine and rhythm sequencer
brixPulse builds a kit of drum samples (WAV, Ogg Vorbis, FLAC or AIFF), shapes
each drum, draws beats on a step grid and arranges patterns on tracks along a
bar timeline with per-bar tempo and time signature. Songs play through the
sound card and are written to WAV, Ogg Vorbis, FLAC or MIDI files.

The command line renders, describes and plays songs without a window. A
default drum kit and demo songs are included.")
include(CPack)

# The installation's tests belong to the main build; the sanitized build makes only the programs
# and the test programs, not the data an installation holds.
set(BRIX_INSTALL_TESTS OFF)
if(BRIX_BUILD_TESTS AND NOT BRIX_SANITIZE)
  set(BRIX_INSTALL_TESTS ON)
endif()

# Each test script ends by saying that all its checks passed, and only a run that says so passes:
# a script cut short by an error of its own fails rather than passing unnoticed.
set(BRIX_SCRIPT_PASSED "all checks passed")

# The manual page renders without a warning and names every option of the usage text.
find_program(BRIX_MAN man)
if(BRIX_INSTALL_TESTS AND BRIX_MAN)
  add_test(NAME package.manpage
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/manpage_test.sh ${BRIX_PACKAGING_DIR}/brixpulse.1
            $<TARGET_FILE:brixpulse>)
  set_tests_properties(package.manpage PROPERTIES PASS_REGULAR_EXPRESSION "${BRIX_SCRIPT_PASSED}")
endif()

# The completion, loaded through bash-completion's own helpers.
if(BRIX_INSTALL_TESTS AND EXISTS /usr/share/bash-completion/bash_completion)
  add_test(NAME package.completion
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/completion_test.sh
            ${BRIX_LINUX_DIR}/brixpulse.bash-completion $<TARGET_FILE:brixpulse>)
  set_tests_properties(package.completion PROPERTIES PASS_REGULAR_EXPRESSION "${BRIX_SCRIPT_PASSED}")
endif()

# The package made from this build, unpacked into a scratch folder and run from there.
find_program(BRIX_DPKG_DEB dpkg-deb)
find_program(BRIX_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(BRIX_APPSTREAMCLI appstreamcli)
find_program(BRIX_DESKTOP_VALIDATE desktop-file-validate)
if(BRIX_INSTALL_TESTS AND BRIX_BUILD_GUI AND BRIX_DPKG_DEB AND BRIX_DPKG_SHLIBDEPS AND BRIX_APPSTREAMCLI
   AND BRIX_DESKTOP_VALIDATE)
  add_test(NAME package.deb
    COMMAND bash ${CMAKE_SOURCE_DIR}/tests/package/package_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_CPACK_COMMAND})
  set_tests_properties(package.deb PROPERTIES TIMEOUT 300 PASS_REGULAR_EXPRESSION "${BRIX_SCRIPT_PASSED}")
endif()
