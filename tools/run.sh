#!/bin/sh
# Installs what is needed, builds QM52 and starts it from the build folder, where it keeps
# QM.ini, DATA/ and the port links ports/com1 ... ports/com4.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM52_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"

# COM1..COM4 are the links build/ports/com1..com4. Without a link a COM port falls back to
# /dev/ttyS0..3; a first run gives every port a link to nowhere instead, so the program never
# touches a serial line the user has not chosen. Point one at the adapter, for example:
#   ln -sfn /dev/ttyUSB0 build/ports/com1
mkdir -p build/ports
for n in 1 2 3 4; do
    [ -L "build/ports/com$n" ] || ln -s "not-connected-com$n" "build/ports/com$n"
done
exec ./build/qm52-probe COM1
