# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-building for 64-bit Windows with Debian's MinGW-w64 (the POSIX-threads variant, which has
# std::thread and std::mutex). Programs are linked statically, so they run without the compiler's
# DLLs beside them; with Wine installed, CMake runs them through it (test discovery, CTest).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MARLU_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MARLU_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MARLU_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${MARLU_MINGW_PREFIX}-windres)

# Libraries and headers for the target come from the MinGW tree only; programs run on the build
# machine. Header-only libraries of the build machine are added by the project where wanted.
set(CMAKE_FIND_ROOT_PATH /usr/${MARLU_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Debian's wine64 package puts the loader outside PATH.
find_program(MARLU_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MARLU_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MARLU_WINE})
endif()
