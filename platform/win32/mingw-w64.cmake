# CMake toolchain for Windows programs cross-built with Debian's mingw-w64:
#
#   cmake -S . -B build-windows --toolchain platform/win32/mingw-w64.cmake [-DMINGW_ARCH=i686]
#
# MINGW_ARCH is x86_64 (the default) or i686; the compilers are the Debian packages
# g++-mingw-w64-x86-64 and g++-mingw-w64-i686.
if(NOT DEFINED MINGW_ARCH)
  set(MINGW_ARCH x86_64)
endif()
if(NOT MINGW_ARCH MATCHES "^(x86_64|i686)$")
  message(FATAL_ERROR "MINGW_ARCH must be x86_64 or i686, not '${MINGW_ARCH}'")
endif()
# CMake reads this file again for its own trial builds, which see only the variables named here.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MINGW_ARCH)

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${MINGW_ARCH})
set(MINGW_TRIPLE ${MINGW_ARCH}-w64-mingw32)

set(CMAKE_C_COMPILER ${MINGW_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLE}-g++)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLE}-windres)

# Libraries and headers from the cross tree only; programs (for build steps) from this machine.
set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
