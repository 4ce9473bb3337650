#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The windowless qm52d beside the window QM52 in one run, on one owsim bus (one after the
# other: one program at a time holds the port), with the same QM.ini (export every cycle, the
# Prometheus endpoint on): seconds from the start to the first reading (the first export
# file), resident memory, and processor time per sampling cycle (all threads; the cycles
# counted by the endpoint's qm52_readings_total).
# Usage: bench/service.sh [SECONDS] [BUILD_DIR]    (defaults: 60, build)
# OWSIM_OPTIONS adds owsim options, e.g. "--line-timing --latency 1" for a USB converter.
set -eu
seconds=${1:-60}
build=$(cd "${2:-build}" && pwd)
owsim_options=${OWSIM_OPTIONS:-}

work=$(mktemp -d /tmp/qm52-service-bench-XXXXXX)
xpid=""; owpid=""; qmpid=""
cleanup() {
    for p in $qmpid $owpid $xpid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/program-on-xvfb.sh"
start_program_on_xvfb
cp "$build/qm52d" "$work/"

# shellcheck disable=SC2086 # the options are words
"$build/owsim" --type ds18b20 --temp 21.5 --ignore-stdin $owsim_options >"$work/owsim.out" 2>&1 &
owpid=$!
while [ ! -s "$work/owsim.out" ]; do sleep 0.1; done
ln -s "$(head -n1 "$work/owsim.out")" "$work/ports/com1"
for n in 2 3 4; do ln -s not-connected "$work/ports/com$n"; done
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
printf '[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n' >"$work/QM.ini"
printf '[PROMETHEUS]\r\nEnabled=1\r\nAddress=127.0.0.1\r\nPort=%s\r\n' "$port" >>"$work/QM.ini"

now_ms() { date +%s%3N; }
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
# Nanoseconds on a processor, all threads that are alive now.
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ns += $1} END {print ns}'; }
readings() {
    curl -s "http://127.0.0.1:$port/metrics" | awk '$1 == "qm52_readings_total" {print $2}'
}

measure() {  # NAME: $qmpid has just started at $started
    # The file is made empty at the start; the first reading writes its line.
    until grep -qs "C" "$work/DATA/tempC.txt"; do sleep 0.01; done
    first=$(( $(now_ms) - started ))
    sleep 5  # past the start's one-off work
    r0=$(readings); c0=$(cpu_ns "$qmpid"); rss_max=0
    elapsed=0
    while [ "$elapsed" -lt "$seconds" ]; do
        sleep 5
        elapsed=$(( elapsed + 5 ))
        rss=$(rss_kib "$qmpid")
        [ "$rss" -gt "$rss_max" ] && rss_max=$rss
    done
    r1=$(readings); c1=$(cpu_ns "$qmpid")
    cycles=$(( r1 - r0 ))
    printf '%-6s first reading %5d ms after the start; rss %6d KiB (max %d); %5d us CPU per cycle over %d cycles\n' \
        "$1" "$first" "$rss" "$rss_max" $(( (c1 - c0) / 1000 / cycles )) "$cycles"
    kill -TERM "$qmpid"
    wait "$qmpid" 2>/dev/null || true
    qmpid=""
    rm -rf "$work/DATA"
}

started=$(now_ms)
DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work \
    XDG_RUNTIME_DIR=$work/runtime "$work/QM52" >/dev/null 2>&1 &
qmpid=$!
measure QM52

started=$(now_ms)
env -i PATH=/usr/bin:/bin HOME="$work" "$work/qm52d" --config "$work/QM.ini" --data "$work" \
    2>"$work/qm52d.log" &
qmpid=$!
measure qm52d
