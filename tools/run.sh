#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what building and running the program takes (nothing of the tests'), builds what
# it runs (the program, its serial port library, the simulator owsim, qm52-probe and the
# windowless qm52d, so that the README's install finds all it installs) and
# starts QM52 from the build folder, where it keeps QM.ini, DATA/ and the port links
# ports/com1 ... ports/com4. tools/test.sh installs the rest and builds everything.
set -eu
cd "$(dirname "$0")/.."
started=$(date +%s)
stage() { echo "== $* ($(($(date +%s) - started)) s)"; }

stage "checking the packages QM52 needs"
./tools/install-deps.sh run
stage "configuring the build in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM52_HARDENING=ON -DQM52_TESTS=none \
    -DQM52_BENCH=OFF --log-level=WARNING
stage "building QM52, libuartio.so, owsim, qm52-probe and qm52d on $(nproc) cores"
cmake --build build -j"$(nproc)" --target QM52 uartio owsim qm52-probe qm52d
# COM1 to COM4 are the USB converters that are plugged in, then the on-board lines with a UART
# that do not carry the console (which is never opened); a link build/ports/comN overrides
# COMn, for example: ln -sfn /dev/ttyUSB0 build/ports/com1
stage "starting ./build/QM52"
exec ./build/QM52
