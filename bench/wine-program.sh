#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# QM52.exe under Wine beside the Linux QM52, one after the other on the same owsim playing a
# USB converter (UART line timing, a 1 ms latency timer by default), each measuring with
# AutoRun from its start on a private Xvfb: seconds from the start to the first window, and
# CPU per sampling cycle over SECONDS of measuring (one cycle a second; Wine's own server
# works for the Windows program, so its CPU time is counted in). Needs the package of
# tools/build-windows.sh --package.
# Usage: bench/wine-program.sh [WINDOWS_BUILD [LINUX_BUILD [SECONDS [LATENCY_MS]]]]
set -eu
win=$(realpath "${1:-build-windows}")
linux=$(realpath "${2:-build}")
seconds=${3:-30}
latency=${4:-1}
work=$(mktemp -d)
. "$(dirname "$0")/../tools/windows/wine-env.sh"
cleanup() {
    wine_env_cleanup
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

cpu_ticks() {  # pid: user + system clock ticks so far
    awk '{print $14 + $15}' "/proc/$1/stat"
}
now_ms() { date +%s%3N; }
main_window() { xdotool search --onlyvisible --name '^(QM 2\.0F|t = .*)$' >/dev/null 2>&1; }
measuring() { xdotool search --onlyvisible --name '^t = ' >/dev/null 2>&1; }
settings() {  # folder: QM.ini measuring from the start, CR LF
    printf '[GENERAL]\r\nAutoRun=1\r\nPORT=1\r\n[DATA]\r\nSave=1\r\nPeriodSave=1\r\n' >"$1/QM.ini"
}

start_owsim --line-timing --latency "$latency"
start_xvfb
# The prefix's server serves the whole run, so its CPU time can be read.
make_prefix
server=$wineserver_pid
mkdir -p "$work/runtime" && chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime"
echo "owsim: line timing, latency $latency ms; $seconds s of measuring each"

# label, pid, extra pid or "": the start to the window, then CPU over the measuring seconds.
measure() {
    label=$1 pid=$2 helper=$3
    tries=0
    until main_window; do
        tries=$((tries + 1))
        [ "$tries" -lt 1200 ] || { echo "$label: no window" >&2; exit 1; }
        sleep 0.05
    done
    window_ms=$(($(now_ms) - started_ms))
    tries=0
    until measuring; do
        tries=$((tries + 1))
        [ "$tries" -lt 600 ] || { echo "$label: not measuring" >&2; exit 1; }
        sleep 0.05
    done
    sleep 2  # past the start's search and first conversion
    before=$(cpu_ticks "$pid")
    helper_before=0
    [ -z "$helper" ] || helper_before=$(cpu_ticks "$helper")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    helper_after=0
    [ -z "$helper" ] || helper_after=$(cpu_ticks "$helper")
    awk -v l="$label" -v w="$window_ms" -v p=$((after - before)) \
        -v h=$((helper_after - helper_before)) -v t="$(getconf CLK_TCK)" -v s="$seconds" \
        'BEGIN {printf "%s start to window %.2f s, cpu per cycle %.1f ms (program %.1f, wineserver %.1f)\n",
                l, w / 1000, (p + h) * 1000 / t / s, p * 1000 / t / s, h * 1000 / t / s}'
}

mkdir -p "$work/linux/ports"
cp "$linux/QM52" "$linux/libuartio.so" "$work/linux/"
ln -s "$pty" "$work/linux/ports/com1"
settings "$work/linux"
started_ms=$(now_ms)
"$work/linux/QM52" >/dev/null 2>&1 &
program=$!
measure "Linux" "$program" ""
kill "$program"
wait "$program" 2>/dev/null || true

cp -r "$win/dist/QM52" "$work/windows"
settings "$work/windows"
started_ms=$(now_ms)
(cd "$work/windows" && exec wine ./QM52.exe) >/dev/null 2>&1 &
program=$!
measure "Wine " "$program" "$server"
wine taskkill /im QM52.exe >/dev/null 2>&1 || true
wait "$program" 2>/dev/null || true
