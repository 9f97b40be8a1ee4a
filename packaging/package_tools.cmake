# Stops with what to install when a tool that the Debian package is made with is missing:
# without dpkg-shlibdeps CPack would make a package that declares no dependencies at all,
# without file it cannot tell which files are programs, and without bcc (with its assembler,
# linker and DOS library) the package would lack KOVISK.COM. `make package` runs it before the
# build (cmake -P); CPack runs it again before it makes the package.
if(DEFINED CPACK_GENERATOR AND NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(kovisk_missing "")
set(kovisk_packages "")
find_program(kovisk_dpkg_shlibdeps dpkg-shlibdeps)
if(NOT kovisk_dpkg_shlibdeps)
  string(APPEND kovisk_missing
         "dpkg-shlibdeps is missing; without it the package would declare no dependencies. ")
  list(APPEND kovisk_packages dpkg-dev)
endif()
find_program(kovisk_file file)
if(NOT kovisk_file)
  string(APPEND kovisk_missing "file is missing; CPack needs it to find the programs. ")
  list(APPEND kovisk_packages file)
endif()
find_program(kovisk_bcc bcc)
find_program(kovisk_as86 as86)
find_program(kovisk_ld86 ld86)
if(NOT kovisk_bcc OR NOT kovisk_as86 OR NOT kovisk_ld86 OR NOT EXISTS /usr/lib/bcc/libdos.a)
  string(APPEND kovisk_missing "bcc, as86, ld86 or bcc's DOS library is missing; without them "
                               "the package would lack KOVISK.COM. ")
  if(NOT kovisk_bcc)
    list(APPEND kovisk_packages bcc)
  endif()
  if(NOT kovisk_as86 OR NOT kovisk_ld86)
    list(APPEND kovisk_packages bin86)
  endif()
  if(NOT EXISTS /usr/lib/bcc/libdos.a)
    list(APPEND kovisk_packages elks-libc)
  endif()
endif()
if(kovisk_packages)
  list(JOIN kovisk_packages " " kovisk_packages)
  message(FATAL_ERROR "The Debian package cannot be made: ${kovisk_missing}Run "
                      "'apt-get install ${kovisk_packages}' (as root, or with sudo), then "
                      "'make package' again.")
endif()
