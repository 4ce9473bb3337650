#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The probe's readings under Wine beside Linux, on one owsim that plays a USB converter (UART
# line timing and a 1 ms latency timer by default): bus time and CPU per reading (the
# conversion wait left out), and one whole probe run of each. Wine's own server process works
# for the Windows program, so its CPU time is counted in.
# Usage: bench/wine-probe.sh [WINDOWS_BUILD [LINUX_BUILD [READINGS [LATENCY_MS]]]]
set -eu
win=$(realpath "${1:-build-windows}")
linux=$(realpath "${2:-build}")
readings=${3:-200}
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

start_owsim --line-timing --latency "$latency"
make_prefix
linux_probe_folder
cp "$linux/qm52-reading-timing" "$work/linux/"
# One server for the whole run (it would stop when idle), so its CPU time can be read.
wineserver -p >/dev/null 2>&1
server_started() { server=$(pgrep -n wineserver); }
wait_for "wineserver did not start" server_started

echo "owsim: line timing, latency $latency ms; $readings readings each"
echo "Linux  $("$work/linux/qm52-reading-timing" COM1 "$readings")"
before=$(cpu_ticks "$server")
windows=$(cd "$win" && wine ./qm52-reading-timing.exe COM1 "$readings" | tr -d '\r')
after=$(cpu_ticks "$server")
echo "Wine   $windows"
echo "       wineserver cpu_ms_per_reading=$(awk "BEGIN {printf \"%.3f\", ($after - $before) * 1000 / $(getconf CLK_TCK) / $readings}")"

run_probe() {  # label, command...: one whole run, wall and CPU time of the process tree
    label=$1
    shift
    /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null 2>&1
    read -r wall user system <"$work/time"
    echo "$label probe run: wall ${wall} s, cpu $(awk "BEGIN {print $user + $system}") s"
}
run_probe "Linux " "$work/linux/qm52-probe" COM1
before=$(cpu_ticks "$server")
(cd "$win" && run_probe "Wine  " wine ./qm52-probe.exe COM1)
after=$(cpu_ticks "$server")
echo "       wineserver cpu $(awk "BEGIN {print ($after - $before) / $(getconf CLK_TCK)}") s"
