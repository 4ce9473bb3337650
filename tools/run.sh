#!/bin/sh
# Installs what is needed, builds QM52 and starts it from the build folder, where it keeps
# QM.ini, DATA/ and the port links ports/com1 ... ports/com4.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM52_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
exec ./build/qm52-probe COM1
