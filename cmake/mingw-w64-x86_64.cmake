# Cross-builds kovisk for 64-bit Windows with MinGW-w64 (Debian: apt-get install mingw-w64).
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The test binary runs under Wine when it is found.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(kovisk_mingw_prefix x86_64-w64-mingw32)
# The posix thread model gives the C++ library its full std::thread and std::mutex.
find_program(CMAKE_CXX_COMPILER NAMES ${kovisk_mingw_prefix}-g++-posix ${kovisk_mingw_prefix}-g++)
find_program(CMAKE_C_COMPILER NAMES ${kovisk_mingw_prefix}-gcc-posix ${kovisk_mingw_prefix}-gcc)
find_program(CMAKE_RC_COMPILER NAMES ${kovisk_mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${kovisk_mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(kovisk_wine NAMES wine64 wine)
if(kovisk_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${kovisk_wine})
endif()
