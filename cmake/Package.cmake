# The Debian package (tools/make-package.sh): cpack -G DEB in a build configured with
# -DZAQ_STATIC_LINK=OFF, so that the programs use the system's shared libraries and
# dpkg-shlibdeps works out the Depends line from them (libcurl's part is added below).
# The package holds what the install rules above put under /usr.
set(ZAQ_CHANGELOG ${CMAKE_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${ZAQ_CHANGELOG} ZAQ_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT ZAQ_CHANGELOG_TOP MATCHES "^zaqreader \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "packaging/changelog must begin with an entry for version ${PROJECT_VERSION}")
endif()
set(ZAQ_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${ZAQ_CHANGELOG_GZ}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9nc ${ZAQ_CHANGELOG} > ${ZAQ_CHANGELOG_GZ}
  DEPENDS ${ZAQ_CHANGELOG} VERBATIM)
add_custom_target(zaq_changelog ALL DEPENDS ${ZAQ_CHANGELOG_GZ})
install(FILES packaging/copyright ${ZAQ_CHANGELOG_GZ} DESTINATION ${CMAKE_INSTALL_DOCDIR})

# lintian's overrides, with why each warning on the samples stands: in the package only.
set(CPACK_INSTALLED_DIRECTORIES "${CMAKE_SOURCE_DIR}/packaging/lintian;usr/share/lintian/overrides")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zaqreader)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "ZAQ Reader maintainers <maintainers@zaqreader.example>")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# zaqnews loads libcurl itself (CMakeLists.txt), where dpkg-shlibdeps cannot see it: the
# package that holds the library the build found, from the oldest release zaqnews takes.
if(ZAQ_CURL_PACKAGE)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${ZAQ_CURL_PACKAGE} (>= ${ZAQ_CURL_OLDEST})")
else()
  message(WARNING "No Debian package holds ${ZAQ_CURL_SONAME}: a package built here would not depend on libcurl")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "news-bulletin door for bulletin-board systems")
# CPack puts the summary before the long description as the Description's first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZAQ Reader is a door program that a BBS starts for one caller after writing a
drop file (DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS or the RBBS-PC
message file). It shows a title screen, a menu of 19 news categories and the
chosen bulletin page by page, in code page 437 with ANSI colour, on the
caller's line (a serial port, a telnet connection, a socket passed by the BBS,
or standard input and output) and on the sysop's local screen, and supervises
the call: carrier loss, inactivity, time limit and the sysop's hot keys.")
string(APPEND CPACK_DEBIAN_PACKAGE_DESCRIPTION "
.
zaqnews, run by cron or a systemd timer, fetches RSS, Atom and JSON news
feeds and writes them as the door's bulletins.
.
Samples of DOOR.DEF, a drop file, bulletins, NEWS.DEF, feeds, and a systemd
service and timer for zaqnews are in /usr/share/doc/zaqreader/examples.")
include(CPack)
