#!/bin/sh
# Installs what is needed, builds QM52 and starts it from the build folder, where it keeps
# QM.ini, DATA/ and the port links ports/com1 ... ports/com4.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DQM52_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
# COM1 to COM4 are the USB converters that are plugged in, then the on-board lines with a UART
# that do not carry the console (which is never opened); a link build/ports/comN overrides
# COMn, for example: ln -sfn /dev/ttyUSB0 build/ports/com1
exec ./build/QM52
