#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Resident memory and processor use of the real QM52: idle for a minute, then measuring a
# DS18B20 on owsim (export on, every cycle) for MINUTES minutes, on a private Xvfb.
# Usage: bench/soak.sh [MINUTES] [BUILD_DIR]    (defaults: 10, build)
# OWSIM_OPTIONS adds owsim options, e.g. "--line-timing --latency 1" for a USB converter;
# IDLE_SECONDS=0 leaves the idle minute out; SAMPLE_SECONDS (default 30) is the warm-up and
# the interval between memory samples; PROGRAM_CPUS (e.g. 0) pins QM52 to those processors
# with taskset, away from owsim and the X server. The end lists the CPU of each thread per
# cycle.
set -eu
minutes=${1:-10}
build=$(cd "${2:-build}" && pwd)
idle_seconds=${IDLE_SECONDS:-60}
owsim_options=${OWSIM_OPTIONS:-}
sample_seconds=${SAMPLE_SECONDS:-30}
program_cpus=${PROGRAM_CPUS:-}
ticks=$(getconf CLK_TCK)

work=$(mktemp -d /tmp/qm52-soak-XXXXXX)
xpid=""; owpid=""; qmpid=""
cleanup() {
    for p in $qmpid $owpid $xpid; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

. "$(dirname "$0")/program-on-xvfb.sh"
start_program_on_xvfb

# The sensor: owsim keeps running without a control channel.
# shellcheck disable=SC2086 # the options are words
"$build/owsim" --type ds18b20 --temp 21.5 --ignore-stdin $owsim_options >"$work/owsim.out" 2>&1 &
owpid=$!
while [ ! -s "$work/owsim.out" ]; do sleep 0.1; done
ln -s "$(head -n1 "$work/owsim.out")" "$work/ports/com1"
for n in 2 3 4; do ln -s not-connected "$work/ports/com$n"; done

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# "tid nanoseconds wake-ups name" for every thread: the scheduler's count of time on a
# processor, far finer than the 10 ms ticks of stat, and how often the thread went to sleep
# (on a virtual machine each wake-up costs tens to hundreds of microseconds). The name may
# hold spaces.
thread_ns() {
    for task in /proc/"$1"/task/*; do
        printf '%s %s %s %s\n' "${task##*/}" "$(cut -d' ' -f1 "$task/schedstat")" \
            "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$task/status")" "$(cat "$task/comm")"
    done
}
rss_kib() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }

start_qm52() {  # AUTORUN
    printf '[GENERAL]\r\nAutoRun=%s\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n' "$1" \
        >"$work/QM.ini"
    DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work/config TMPDIR=$work \
        XDG_RUNTIME_DIR=$work/runtime ${program_cpus:+taskset -c "$program_cpus"} \
        "$work/QM52" >/dev/null 2>&1 &
    qmpid=$!
    sleep 5  # the search: half a second, then the result for 1.5 s
}

stop_qm52() {
    kill -TERM "$qmpid"
    wait "$qmpid" 2>/dev/null || true
}

# Idle: the window is up, the search is over, nothing is measured.
if [ "$idle_seconds" -gt 0 ]; then
    start_qm52 0
    t0=$(cpu_ticks "$qmpid")
    sleep "$idle_seconds"
    t1=$(cpu_ticks "$qmpid")
    echo "idle: cpu $(( (t1 - t0) * 1000 / ticks )) ms in ${idle_seconds} s, rss $(rss_kib "$qmpid") KiB"
    stop_qm52
fi

# Measuring.
start_qm52 1
sleep "$sample_seconds"
rss_first=$(rss_kib "$qmpid")
rss_max=$rss_first
t0=$(cpu_ticks "$qmpid")
thread_ns "$qmpid" >"$work/threads0"
elapsed=0
while [ "$elapsed" -lt $(( minutes * 60 )) ]; do
    sleep "$sample_seconds"
    elapsed=$(( elapsed + sample_seconds ))
    rss=$(rss_kib "$qmpid")
    [ "$rss" -gt "$rss_max" ] && rss_max=$rss
    echo "measuring: ${elapsed} s rss ${rss} KiB"
done
t1=$(cpu_ticks "$qmpid")
thread_ns "$qmpid" >"$work/threads1"
echo "measuring: cpu $(( (t1 - t0) * 1000 / ticks )) ms in ${elapsed} s" \
     "($(( (t1 - t0) * 1000000 / ticks / elapsed )) us per one-second cycle);" \
     "rss first ${rss_first} KiB, last ${rss} KiB, max ${rss_max} KiB"
# Threads that ran the whole time, by their use, and their sum.
awk -v seconds="$elapsed" '
    NR == FNR { before[$1] = $2; wakes[$1] = $3; next }
    $1 in before {
        name = $4; for (i = 5; i <= NF; ++i) name = name " " $i
        us = ($2 - before[$1]) / 1000 / seconds; total += us
        w = ($3 - wakes[$1]) / seconds; allWakes += w
        printf "thread %6d us per cycle, %5.1f wake-ups: %s (%s)\n", us, w, $1, name
    }
    END { printf "threads %5d us per cycle in all, %5.1f wake-ups\n", total, allWakes }' \
    "$work/threads0" "$work/threads1" |
    sort -k2 -rn
echo "export: $(cat "$work/DATA/tempC.txt" | tr -d '\r')"
stop_qm52
