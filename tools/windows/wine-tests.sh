#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs the Windows build under Wine against owsim: the DLL's export table, the core's unit
# tests, uartio.dll through its exports, and qm52-probe.exe COM1 for each sensor type, no
# adapter and an empty bus, whose output must be the Linux probe's on the same owsim; and the
# program and its installer end to end when the package is there (wine-program-tests.sh). One private Wine prefix for the
# whole run; COM1 is mapped to owsim's pseudo-terminal and COM2..COM4 to paths that do not
# exist, so no Windows program here can reach a real serial port.
# Usage: wine-tests.sh [WINDOWS_BUILD [LINUX_BUILD]]   (defaults build-windows and build)
set -eu
win=$(realpath "${1:-build-windows}")
linux=$(realpath "${2:-build}")
work=$(mktemp -d)
. "$(dirname "$0")/wine-env.sh"
cleanup() {
    wine_env_cleanup
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

failed=0
echo "== uartio.dll exports"
exports=$(x86_64-w64-mingw32-objdump -p "$win/uartio.dll" |
    sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ {print $NF}' |
    LC_ALL=C sort | tr '\n' ' ')
expected="AccessCOM CloseCOM ClrErrCOM EscFuncCOM FlushCOM GetModem OpenCOM PurgeCOM RxDataCOM \
SetCOM SetCOMBuff SetCOMTo SetModCOM TxByteCOM TxDataCOM "
if [ "$exports" = "$expected" ]; then
    echo "the fifteen functions by their plain names, nothing else"
else
    echo "uartio.dll exports: $exports"
    failed=1
fi

start_owsim
start_xvfb
echo "== Wine prefix"
started=$(date +%s)
make_prefix
echo "prefix ready in $(($(date +%s) - started)) s"
linux_probe_folder

# Both probes on owsim as it is; 0 when their output and exit status agree.
same_probe_output() {
    set +e
    "$work/linux/qm52-probe" COM1 >"$work/linux.out" 2>&1
    linux_status=$?
    (cd "$win" && wine ./qm52-probe.exe COM1) >"$work/win.raw" 2>&1
    win_status=$?
    set -e
    # Windows ends its text lines with CR LF.
    tr -d '\r' <"$work/win.raw" >"$work/win.out"
    [ "$linux_status" -eq "$win_status" ] && cmp -s "$work/linux.out" "$work/win.out"
}

# A round trip can miss its 50 ms budget on a loaded machine: like every other test of the
# suite, a case gets two more tries.
probe_case() {  # name, owsim commands...
    name=$1
    shift
    for command in "$@"; do control "$command"; done
    for try in 1 2 3; do
        if same_probe_output; then
            echo "probe $name: same output (exit $win_status)"
            return
        fi
        echo "probe $name, try $try: Linux (exit $linux_status), Windows (exit $win_status):"
        diff "$work/linux.out" "$work/win.out" || true
    done
    failed=1
}

echo "== qm52-probe.exe COM1 beside the Linux probe"
probe_case ds18b20 "type ds18b20" "temp 23.125"
probe_case ds18s20 "type ds18s20" "temp -10.5"
probe_case ds1820 "type ds1820" "temp 85"
probe_case no-adapter "fault noecho"
probe_case empty-bus "fault empty"
control "fault none"
control "type ds18b20"

# Windows names its ports COM1 to COM256, also in the device namespace: the probe takes them
# as ports (COM5 does not exist here: 69), and its help shows them, not a Linux device.
echo "== qm52-probe.exe and the Windows port names"
for port in COM5 COM256 '\\.\COM5'; do
    set +e
    (cd "$win" && wine ./qm52-probe.exe "$port") >/dev/null 2>&1
    status=$?
    set -e
    if [ "$status" -eq 69 ]; then
        echo "probe $port: a port that cannot be opened (exit 69)"
    else
        echo "probe $port: exit $status, not 69"
        failed=1
    fi
done
help=$(cd "$win" && wine ./qm52-probe.exe --help 2>&1 | tr -d '\r')
if echo "$help" | grep -qF 'COM5 to COM256' && ! echo "$help" | grep -qF '/dev/'; then
    echo "probe --help names the Windows ports"
else
    echo "probe --help: $help"
    failed=1
fi

# A test program under Wine, with two more tries like the rest of the suite.
run_tries() {  # program, arguments...
    for try in 1 2 3; do
        if (cd "$win" && wine "$@"); then return; fi
        echo "try $try failed"
    done
    failed=1
}
echo "== core unit tests"
run_tries ./test_core_win.exe --gtest_brief=1
echo "== uartio.dll through its exports"
run_tries ./test_uartio_win.exe --gtest_brief=1 COM1

# The program, where build-windows.sh --package made its package.
if [ -f "$win/dist/QM52/QM52.exe" ]; then
    . "$(dirname "$0")/wine-program-tests.sh"
    program_tests
fi

echo "== Wine tests took $(($(date +%s) - started)) s"
[ "$failed" -eq 0 ] && echo "== Wine tests passed" || { echo "== Wine tests FAILED"; exit 1; }
