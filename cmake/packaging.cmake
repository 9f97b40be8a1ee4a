# The install: the programs, their manual pages (gzipped), the documentation and examples, and
# for the Debian package its copyright, changelog and lintian override; then the package
# itself (CPack, `make package`). Included from CMakeLists.txt once the targets exist.
include(GNUInstallDirs)
set(KOVISK_PACKAGE_MAINTAINER "kovisk developers <kovisk-developers@users.noreply.invalid>"
    CACHE STRING "Maintainer of the Debian package, as \"Name <address>\"")

# The Debian revision comes from the changelog's top entry, whose upstream version must be
# this one: "kovisk (1.52-1) unstable; urgency=medium".
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog kovisk_changelog_top LIMIT_COUNT 1)
if(NOT kovisk_changelog_top MATCHES "^kovisk \\(([^-]+)-([0-9A-Za-z.+~]+)\\) ")
  message(FATAL_ERROR "packaging/changelog: the top line names no version: ${kovisk_changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "packaging/changelog: its top entry is for ${CMAKE_MATCH_1}, the project is ${PROJECT_VERSION}")
endif()
set(KOVISK_DEBIAN_REVISION ${CMAKE_MATCH_2})

configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
# The manual pages: kovisk's own and the sample host tool's.
set(kovisk_man_pages "")
foreach(page IN ITEMS kovisk.1 kovisk-sample-host.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page} ${PROJECT_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/man/${page}.gz
    COMMAND gzip -9nc ${PROJECT_BINARY_DIR}/man/${page} > ${PROJECT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${PROJECT_BINARY_DIR}/man/${page})
  list(APPEND kovisk_man_pages ${PROJECT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
  COMMAND gzip -9nc ${PROJECT_SOURCE_DIR}/packaging/changelog > ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(kovisk_compressed_docs ALL
  DEPENDS ${kovisk_man_pages} ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz)

install(TARGETS kovisk kovisk-sample-host RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${kovisk_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(kovisk_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/kovisk)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_BINARY_DIR}/doc/copyright
              ${PROJECT_BINARY_DIR}/doc/changelog.Debian.gz
        DESTINATION ${kovisk_doc_dir})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${kovisk_doc_dir}/docs PATTERN "*.1" EXCLUDE)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION ${kovisk_doc_dir}/examples)
# Once the prefix is known: the scheduling examples name the installed kovisk, and stripped
# programs lose the compiler's .comment section (cmake/install_time.cmake).
install(CODE "
  set(KOVISK_OBJCOPY \"${CMAKE_OBJCOPY}\")
  include(\"${PROJECT_SOURCE_DIR}/cmake/install_time.cmake\")
  kovisk_finish_programs(\"${CMAKE_INSTALL_BINDIR}\"
    \"$<TARGET_FILE_NAME:kovisk>\" \"$<TARGET_FILE_NAME:kovisk-sample-host>\")
  kovisk_finish_examples(\"${PROJECT_SOURCE_DIR}/examples\" \"${kovisk_doc_dir}/examples\"
    \"${CMAKE_INSTALL_BINDIR}\")")
# The lintian override belongs to the Debian package, whose prefix is /usr (CPack installs
# there too); an install into /usr/local or elsewhere gets none.
install(CODE "
  if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides\"
         TYPE FILE RENAME kovisk FILES \"${PROJECT_SOURCE_DIR}/packaging/lintian-overrides\")
  endif()")

set(CPACK_PACKAGE_NAME kovisk)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KOVISK_DEBIAN_REVISION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "answers echomail status requests in a GT BBS netmail base")
# CPack puts the summary first and indents each line; an empty line parts the paragraphs.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "kovisk is a console utility for the sysop of a GT bulletin-board host in an
echomail network. It finds the echomail status requests in the host's netmail
message base and rewrites each one into a reply to the requesting node's
Sysop, with a report of the echo conferences the system distributes and how
fresh each one's last G-Bag arrival is.

It works on the host's DOS directory tree on Linux, for example a DOSBox
drive, keeps every byte of the host's files it does not own and can run from
cron or a systemd timer with a log in the form FidoNet mailers write.")
set(CPACK_PACKAGE_CONTACT "${KOVISK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KOVISK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# A package without its dependencies is not made: the tools it needs are checked first.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/packaging/package_tools.cmake)
include(CPack)
