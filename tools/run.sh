#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, builds what it runs (the program, its serial port library, the
# simulator owsim and qm52-probe, none of the tests) and starts QM52 from the build folder,
# where it keeps QM.ini, DATA/ and the port links ports/com1 ... ports/com4.
# tools/test.sh builds everything.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM52_HARDENING=ON >/dev/null
cmake --build build -j"$(nproc)" --target QM52 uartio owsim qm52-probe
# COM1 to COM4 are the USB converters that are plugged in, then the on-board lines with a UART
# that do not carry the console (which is never opened); a link build/ports/comN overrides
# COMn, for example: ln -sfn /dev/ttyUSB0 build/ports/com1
exec ./build/QM52
