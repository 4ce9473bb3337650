#!/bin/sh
# Installs what is needed, builds QM52 and starts it from the build folder, where it keeps
# QM.ini, DATA/ and the port links ports/com1 ... ports/com4.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM52_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
# The build gives every port a link to nowhere (shell/CMakeLists.txt), so the program never
# touches a serial line the user has not chosen. Point one at the adapter, for example:
#   ln -sfn /dev/ttyUSB0 build/ports/com1
exec ./build/QM52
