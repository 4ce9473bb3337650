#!/bin/sh
# Cross-builds for 64-bit Windows with MinGW-w64: uartio.dll, the Qt-free core, qm52-probe.exe,
# the reading timer of the Wine benchmark and the Windows tests, into build-windows/ (or the
# folder given). Needs what tools/install-deps.sh installs.
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-windows}
jobs=${QM52_JOBS:-$(nproc)}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/tools/windows/mingw-w64-x86_64.cmake" \
    -DQM52_GUI=OFF -DQM52_BENCH=ON >/dev/null
cmake --build "$dir" -j"$jobs" --target uartio qm52-probe qm52-reading-timing test_core_win \
    test_uartio_win
