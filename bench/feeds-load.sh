#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The metrics endpoint of the real QM52 (measuring a DS18B20 on owsim, exporting every cycle)
# under many keep-alive clients that scrape without pause: the scrape latency they see, how
# many were turned away, and the export rhythm meanwhile (the longest gap between two
# rewrites of DATA/tempC.txt). Not part of CI.
# Usage: bench/feeds-load.sh [CLIENTS] [SECONDS] [BUILD_DIR]    (defaults: 500, 30, build)
set -eu
clients=${1:-500}
seconds=${2:-30}
build=$(cd "${3:-build}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
metrics_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

work=$(mktemp -d /tmp/qm52-feeds-load-XXXXXX)
xpid=""; owpid=""; qmpid=""
cleanup() {
    for p in $qmpid $owpid $xpid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

. "$here/program-on-xvfb.sh"
start_program_on_xvfb

"$build/owsim" --type ds18b20 --temp 21.5 --ignore-stdin >"$work/owsim.out" 2>&1 &
owpid=$!
while [ ! -s "$work/owsim.out" ]; do sleep 0.1; done
ln -s "$(head -n1 "$work/owsim.out")" "$work/ports/com1"
for n in 2 3 4; do ln -s not-connected "$work/ports/com$n"; done

printf '[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n[PROMETHEUS]\r\nEnabled=1\r\nPort=%s\r\n' \
    "$metrics_port" >"$work/QM.ini"
# The usual descriptor limit of a desktop session.
(ulimit -n 1024 && DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work \
    XDG_RUNTIME_DIR=$work/runtime exec "$work/QM52" >/dev/null 2>&1) &
qmpid=$!
sleep 10  # the search and the first cycles

python3 "$here/feeds_load.py" "$metrics_port" "$clients" "$seconds" "$work/DATA/tempC.txt" "$qmpid"
