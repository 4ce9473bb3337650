#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Seconds from a fresh clone (dependencies installed) to QM52's window with ./tools/run.sh, on
# an Xvfb of its own. Prefix taskset to measure on fewer cores; without a compiler cache.
# Not part of CI.
# Usage: bench/quickstart.sh [SOURCE_DIR]    (default: this checkout's committed state)
set -eu
source=$(cd "${1:-$(dirname "$0")/..}" && pwd)
work=$(mktemp -d /tmp/qm52-quickstart-XXXXXX)
xpid="" program=""
cleanup() {
    for p in $program $xpid; do kill "$p" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
git clone -q "$source" "$work/clone"
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
export CCACHE_DISABLE=1 XDG_RUNTIME_DIR="$work"
exec 4>"$work/displayfd"
Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xpid=$!
exec 4>&-
while [ ! -s "$work/displayfd" ]; do sleep 0.1; done
export DISPLAY=":$(head -1 "$work/displayfd")"
cd "$work/clone"
# COM1 to COM4 lead nowhere: the program must not open a serial line of this machine.
mkdir -p build/ports
for n in 1 2 3 4; do ln -s "$work/no-such-port-$n" "build/ports/com$n"; done
start=$(date +%s)
./tools/run.sh >"$work/run.log" 2>&1 &
program=$!
until xdotool search --onlyvisible --pid "$program" --name '^(QM 2\.0F|t = .*)$' \
    >/dev/null 2>&1; do
    kill -0 "$program" 2>/dev/null || { cat "$work/run.log" >&2; exit 1; }
    sleep 1
done
echo "window after $(($(date +%s) - start)) s on $(nproc) cores (load $(cut -d' ' -f1-3 /proc/loadavg))"
