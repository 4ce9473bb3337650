#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Cross-builds for 64-bit Windows with MinGW-w64 into build-windows/ (or the folder given):
# - always: uartio.dll, the Qt-free core, qm52-probe.exe, the reading timer of the Wine
#   benchmark and the Windows tests, each carrying the C++ run-time (no DLL beside them);
# - when Qt for Windows is in its cache (tools/windows/build-qt.sh): the program QM52.exe
#   with libmosquitto (tools/windows/build-mosquitto.sh), and the test of its notices, in
#   <folder>/program/;
# - with --package: first builds Qt and libmosquitto when they are missing (Qt takes about
#   85 CPU-minutes), then the program, and leaves <folder>/dist/QM52/ (the folder a user
#   runs), QM52-<version>-windows-x64.zip and, with NSIS, QM52-<version>-setup.exe.
# Needs what tools/install-deps.sh test installs.
set -eu
cd "$(dirname "$0")/.."
package=no
if [ "${1:-}" = "--package" ]; then
    package=yes
    shift
fi
dir=${1:-build-windows}
jobs=${QM52_JOBS:-$(nproc)}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/windows/mingw-w64-x86_64.cmake" \
    -DQM52_GUI=OFF -DQM52_BENCH=ON >/dev/null
cmake --build "$dir" -j"$jobs" --target uartio qm52-probe qm52-reading-timing test_core_win \
    test_uartio_win

if [ "$package" = yes ]; then
    qt=$(tools/windows/build-qt.sh | tail -n 1)
else
    # A package of an earlier build would be tested as this one's.
    rm -rf "$dir/dist"
    qt=$(tools/windows/qt-cache.sh) || exit 0  # no Qt for Windows yet: the core only
fi
mosquitto=$(tools/windows/build-mosquitto.sh | tail -n 1)

# The program links the MinGW run-time as DLLs, as Qt's DLLs do, so that one C++ run-time
# serves both: Qt's own toolchain file with the one Qt was built with.
program="$dir/program"
cmake -S . -B "$program" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$PWD/tools/windows/mingw-for-qtbase.cmake" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/cmake" \
    -DQM52_WINDOWS_MOSQUITTO="$mosquitto" -DQM52_GUI=ON -DQM52_BENCH=OFF >/dev/null
cmake --build "$program" -j"$jobs" --target QM52 qm52-probe uartio test_notify_win

if [ "$package" = yes ]; then
    tools/windows/package.sh "$program" "$qt" "$mosquitto" "$dir/dist"
fi
