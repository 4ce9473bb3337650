#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Processor time per sampling cycle of the real QM52 measuring a DS18B20 on owsim, with the
# feeds off and then with both on (the endpoint scraped every second, MQTT to a local
# mosquitto), and the time one scrape of /metrics takes. Not part of CI.
# Usage: bench/feeds.sh [SECONDS] [BUILD_DIR]    (defaults: 60, build)
set -eu
seconds=${1:-60}
build=$(cd "${2:-build}" && pwd)
ticks=$(getconf CLK_TCK)
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
metrics_port=$(free_port)
broker_port=$(free_port)

work=$(mktemp -d /tmp/qm52-feeds-XXXXXX)
xpid=""; owpid=""; qmpid=""; brokerpid=""
cleanup() {
    for p in $qmpid $brokerpid $owpid $xpid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/program-on-xvfb.sh"
start_program_on_xvfb

"$build/owsim" --type ds18b20 --temp 21.5 --ignore-stdin >"$work/owsim.out" 2>&1 &
owpid=$!
while [ ! -s "$work/owsim.out" ]; do sleep 0.1; done
ln -s "$(head -n1 "$work/owsim.out")" "$work/ports/com1"
for n in 2 3 4; do ln -s not-connected "$work/ports/com$n"; done

printf 'listener %s 127.0.0.1\nallow_anonymous true\npersistence false\n' "$broker_port" \
    >"$work/mosquitto.conf"
mosquitto -c "$work/mosquitto.conf" >/dev/null 2>&1 &
brokerpid=$!

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }

measure() {  # LABEL FEEDS-SECTIONS
    printf '[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n%s' "$2" \
        >"$work/QM.ini"
    DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work \
        XDG_RUNTIME_DIR=$work/runtime "$work/QM52" >/dev/null 2>&1 &
    qmpid=$!
    sleep 10  # the search, the first cycles, the broker connection
    t0=$(cpu_ticks "$qmpid")
    scrapes=""
    i=0
    while [ "$i" -lt "$seconds" ]; do
        if [ -n "$2" ]; then
            scrapes="$scrapes $(curl -s -o /dev/null -w '%{time_total}' \
                "http://127.0.0.1:$metrics_port/metrics")"
        fi
        sleep 1
        i=$((i + 1))
    done
    t1=$(cpu_ticks "$qmpid")
    echo "$1: cpu $(( (t1 - t0) * 1000000 / ticks / seconds )) us per cycle over ${seconds} s"
    if [ -n "$scrapes" ]; then
        echo "$scrapes" | tr ' ' '\n' | sed '/^$/d' | sort -n | awk '
            { v[NR] = $1 * 1000 }
            END { printf "scrape: median %.2f ms, max %.2f ms over %d scrapes\n",
                  v[int((NR + 1) / 2)], v[NR], NR }'
    fi
    kill -TERM "$qmpid"
    wait "$qmpid" 2>/dev/null || true
    qmpid=""
}

measure "feeds off" ""
measure "both on" "$(printf '[PROMETHEUS]\r\nEnabled=1\r\nPort=%s\r\n[MQTT]\r\nEnabled=1\r\nHost=127.0.0.1\r\nPort=%s\r\n' \
    "$metrics_port" "$broker_port")"
