# The install's last steps, run by `cmake --install` and by CPack (packaging.cmake includes
# this file from install(CODE)), when the prefix is known: `cmake --install --prefix` can give
# another one than the build was configured with.
#
#   kovisk_finish_programs(BIN_DIR NAME...)
#     A stripped install (--strip, and the Debian package) also loses the .comment section,
#     where the compiler names itself; the build's own programs keep it.
#   kovisk_finish_examples(SOURCE_DIR EXAMPLES_DIR BIN_DIR)
#     The installed scheduling examples name the kovisk just installed. The copies in the
#     source tree name the package's /usr/bin/kovisk; each "/usr/bin/kovisk " in them becomes
#     the installed program, written as a unit file (*.service, *.timer) or a crontab needs it.
#
# BIN_DIR and EXAMPLES_DIR are below the prefix or absolute.
cmake_policy(VERSION 3.16)

function(kovisk_install_path out dir)
  if(IS_ABSOLUTE "${dir}")
    set(path "${dir}")
  else()
    set(path "${CMAKE_INSTALL_PREFIX}/${dir}")
  endif()
  string(REGEX REPLACE "/+" "/" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

function(kovisk_finish_programs bin_dir)
  if(NOT CMAKE_INSTALL_DO_STRIP)
    return()
  endif()
  if(NOT KOVISK_OBJCOPY)
    message(WARNING "objcopy was not found when the build was configured: the installed "
                    "programs keep their .comment section")
    return()
  endif()
  kovisk_install_path(dir "${bin_dir}")
  foreach(name IN LISTS ARGN)
    set(program "$ENV{DESTDIR}${dir}/${name}")
    execute_process(COMMAND "${KOVISK_OBJCOPY}" --remove-section=.comment "${program}"
                    RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "objcopy could not take the .comment section out of ${program}: ${error}")
    endif()
  endforeach()
endfunction()

function(kovisk_finish_examples source_dir examples_dir bin_dir)
  kovisk_install_path(program "${bin_dir}/kovisk")
  if(NOT IS_ABSOLUTE "${program}")
    message(WARNING "the install prefix ${CMAKE_INSTALL_PREFIX} is not an absolute path: the "
                    "installed scheduling examples name ${program}, which cron and systemd "
                    "cannot find")
  endif()
  # A plain path is written as it is; any other is quoted, in a unit file with "" and %% for a
  # %, in a crontab for the shell with '' and \% (cron makes a bare % a line end).
  if(program MATCHES "^[A-Za-z0-9/._+,:@=~-]+$")
    set(unit_program "${program}")
    set(cron_program "${program}")
  else()
    string(REPLACE "%" "%%" unit_program "${program}")
    set(unit_program "\"${unit_program}\"")
    string(REPLACE "'" "'\\''" cron_program "${program}")
    string(REPLACE "%" "\\%" cron_program "${cron_program}")
    set(cron_program "'${cron_program}'")
    if(program MATCHES "[\"'\\\\\t\n]")
      message(WARNING "kovisk is installed as ${program}, a path with a quote, a backslash or "
                      "a control character, which systemd does not take as a program: it "
                      "refuses the installed kovisk.service and kovisk-watch.service. Install "
                      "into a prefix without them to run kovisk from systemd.")
    endif()
  endif()
  kovisk_install_path(dir "${examples_dir}")
  file(GLOB names LIST_DIRECTORIES false RELATIVE "${source_dir}" "${source_dir}/*")
  foreach(name IN LISTS names)
    if(name MATCHES "\\.(service|timer)$")
      set(named "${unit_program}")
    else()
      set(named "${cron_program}")
    endif()
    file(READ "${source_dir}/${name}" text)
    string(REPLACE "/usr/bin/kovisk " "${named} " installed "${text}")
    # The package's own copies are the source tree's, their times kept.
    if(NOT installed STREQUAL text)
      file(WRITE "$ENV{DESTDIR}${dir}/${name}" "${installed}")
    endif()
  endforeach()
endfunction()
