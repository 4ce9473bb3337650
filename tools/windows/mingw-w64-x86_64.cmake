# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-build for 64-bit Windows with Debian's MinGW-w64 (posix thread model, for std::thread
# and std::mutex). Programs and the DLL carry the C++ run-time statically, so they need no
# MinGW DLL beside them. Host packages (Qt among them) are not found: the GUI is left out.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QM52_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QM52_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QM52_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${QM52_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QM52_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
