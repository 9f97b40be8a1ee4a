# Stops with what to install when a tool that the Debian package is made with is missing:
# without dpkg-shlibdeps CPack would make a package that declares no dependencies at all, and
# without file it cannot tell which files are programs. `make package` runs it before the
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
if(kovisk_packages)
  list(JOIN kovisk_packages " " kovisk_packages)
  message(FATAL_ERROR "The Debian package cannot be made: ${kovisk_missing}Run "
                      "'apt-get install ${kovisk_packages}' (as root, or with sudo), then "
                      "'make package' again.")
endif()
