#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The README to the letter: every command in its ```sh blocks (what a user types at a
# terminal; a script to save is a ```shell block, a setting's value a ```text one), in order,
# on a clean copy of the sources (the files git tracks, as they are now), as a new user would
# type them.
# Commands that would change the machine run in a form that stays in the test's folder:
# `sudo cmake --install` into a DESTDIR, `sudo apt install` as apt's simulation, `sudo adduser`
# as a check that the group and the command exist. ./tools/test.sh is the command that runs
# this test, so it is not run again. The window opens on an Xvfb of the test's own. No real
# serial line of the machine is ever opened: before the first start build/ports/ links
# COM1 to COM4 to paths that do not exist (the program would otherwise take the machine's
# lines for them), and every link the README makes leads to an owsim: the converter of its
# /dev/ttyUSB0 example is one.
# Usage: readme_test.sh SOURCE_DIR
set -eu
source=$(cd "$1" && pwd)
patience=60  # seconds for a window or an answer; the build has its own, longer wait
build_patience=3600

git -C "$source" rev-parse --git-dir >/dev/null 2>&1 || { echo "not a git checkout"; exit 77; }
work=$(mktemp -d)
xvfb="" program="" sim="" converter=""
cleanup() {
    for pid in $program $sim $converter $xvfb; do kill -9 "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
wait_for() {  # seconds, description, command...
    limit=$(($1 * 10)) what=$2 waited=0
    shift 2
    until "$@"; do
        [ "$waited" -lt "$limit" ] || fail "no $what"
        sleep 0.1
        waited=$((waited + 1))
    done
}

# The commands, as the README has them; a change there must be made here too.
expected='./tools/run.sh
./tools/test.sh
./build/QM52 --help
sudo cmake --install build
(cd build && cpack -G DEB)
sudo apt install ./build/qm52_*.deb
ln -sfn /dev/ttyUSB0 build/ports/com1
sudo adduser $USER dialout
./build/qm52-probe --list
./build/owsim --type ds18b20 --temp 21.5
ln -sfn /dev/pts/4 build/ports/com1
./build/qm52-probe COM1
./build/QM52
./build/owsim --sensor ds18b20,temp=4 --sensor ds18b20,temp=-18 --sensor ds18s20,temp=21.5
QM52 --export-history 2026-12-01 now december.csv    # local time; 2026-12-01T08:00Z for UTC
QM52 --export-history 2026-12-18T06:00 2026-12-18T18:00 -   # to standard output
mkdir -p ~/.config
printf '"'"'%s\n'"'"' '"'"'the password'"'"' > ~/.config/qm52-mqtt-password
chmod 600 ~/.config/qm52-mqtt-password'
commands=$(awk '/^```sh$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$source/README.md")
[ "$commands" = "$expected" ] ||
    fail "the README's commands changed; run them here too: $(echo "$commands" | diff - "$(printf '%s\n' "$expected" >"$work/expected"; echo "$work/expected")")"
# The configuration in the README is one Prometheus reads.
if command -v promtool >/dev/null; then
    awk '/^```yaml$/ {inside = 1; next} /^```$/ {inside = 0} inside' "$source/README.md" \
        >"$work/prometheus.yml"
    promtool check config "$work/prometheus.yml" >/dev/null || fail "prometheus.yml"
fi

# A clean copy: only what git tracks, nothing the checkout has built.
clone=$work/clone
mkdir "$clone"
git -C "$source" ls-files -z | (cd "$source" && tar --null -T - -cf -) | tar -xf - -C "$clone"
cd "$clone"

# The compiler cache the test command fills (tools/test.sh) spares the clean copy the work of
# compiling the same sources again; the cache stays where it is when HOME changes below.
if command -v ccache >/dev/null; then
    CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
    export CCACHE_DIR CCACHE_BASEDIR="$clone" CCACHE_NOHASHDIR=true
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
fi
mkdir -m 700 "$work/runtime" "$work/home"
export XDG_RUNTIME_DIR="$work/runtime" HOME="$work/home"
exec 4>"$work/displayfd"
Xvfb -displayfd 4 -nolisten tcp -screen 0 1024x768x24 >/dev/null 2>&1 &
xvfb=$!
exec 4>&-
wait_for "$patience" "Xvfb" test -s "$work/displayfd"
export DISPLAY=":$(head -1 "$work/displayfd")"
unset QT_QPA_PLATFORM

window_of() {  # pid: the program's visible main window, whatever its title shows
    xdotool search --onlyvisible --pid "$1" --name '^(QM 2\.0F|t = .*|Sensor rerror!)$' \
        2>/dev/null | head -1
}
# A child that has ended stays a zombie until it is waited for; kill -0 would still find it.
alive() { [ -r "/proc/$1/status" ] && ! grep -q '^State:[[:space:]]*Z' "/proc/$1/status"; }
# Its exit status, killing it after $patience seconds.
wait_end() {  # pid
    (sleep "$patience"; kill -9 "$1" 2>/dev/null) &
    watchdog=$!
    status=0
    wait "$1" || status=$?
    kill "$watchdog" 2>/dev/null || true
    return "$status"
}
window_appears() {  # pid, seconds
    waited=0
    until [ -n "$(window_of "$1")" ]; do
        alive "$1" || fail "ended without a window"
        [ "$waited" -lt "$2" ] || fail "no window"
        sleep 1
        waited=$((waited + 1))
    done
}
titled() {  # pid, title pattern
    xdotool search --onlyvisible --pid "$1" --name "$2" >/dev/null 2>&1
}
only_main_window() {  # pid: no dialog of it is shown
    [ "$(xdotool search --onlyvisible --pid "$1" --name . 2>/dev/null | wc -l)" -eq 1 ]
}
end_with_ctrl_q() {  # pid
    window=$(window_of "$1")
    xdotool windowfocus --sync "$window" key ctrl+q
    wait_end "$1" || fail "exit status $? after Ctrl+Q"
}

mkdir -p build/ports
for n in 1 2 3 4; do ln -s "$work/no-such-port-$n" "build/ports/com$n"; done

# ./tools/run.sh: the quick start builds what it runs, and the window appears; the program
# makes ports/README.txt. SIGTERM ends it as a logout does.
./tools/run.sh >"$work/run.log" 2>&1 &
program=$!
window_appears "$program" "$build_patience" || { cat "$work/run.log" >&2; exit 1; }
grep -q 'com1' build/ports/README.txt || fail "no build/ports/README.txt"
tests=$(find build -name CMakeFiles -prune -o -type f -perm -u+x \( -name 'test_*' -o -name '*Test' \) -print)
[ -z "$tests" ] || fail "run.sh built tests: $tests"
[ -x build/owsim ] && [ -x build/qm52-probe ] || fail "run.sh did not build owsim and qm52-probe"
kill -TERM "$program"
wait_end "$program" || fail "exit status $? after SIGTERM"
program=""

# ./tools/test.sh runs this test.

help=$(./build/QM52 --help) || fail "QM52 --help"
echo "$help" | grep -qF "$clone/build/ports/" || fail "QM52 --help: $help"

sudo() { "$@"; }  # the tests run as root; `apt install` is simulated below
export DESTDIR="$work/installed"
sudo cmake --install build >/dev/null
unset DESTDIR
"$work/installed/usr/local/bin/qm52-probe" --version | grep -q '^qm52-probe ' ||
    fail "the installed probe"
"$work/installed/usr/local/bin/qm52d" --version | grep -q '^qm52d ' || fail "the installed qm52d"
grep -qxF 'ExecStart=/usr/local/bin/qm52d --config %E/qm52/QM.ini --data %S/qm52' \
    "$work/installed/usr/local/lib/systemd/system/qm52.service" || fail "the installed unit"
(cd build && cpack -G DEB) >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log" >&2; fail "cpack"; }
set -- ./build/qm52_*.deb
[ -f "$1" ] || fail "no package"
apt-get install --simulate "$@" >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; fail "apt"; }

# The converter plugged in: an owsim in place of /dev/ttyUSB0.
./build/owsim --ignore-stdin --type ds18s20 >"$work/converter.out" &
converter=$!
wait_for "$patience" "terminal from the converter's owsim" test -s "$work/converter.out"
usb=$(head -1 "$work/converter.out")
case $usb in /dev/pts/*) ;; *) fail "owsim printed $usb" ;; esac
ln -sfn "$usb" build/ports/com1
getent group dialout >/dev/null && command -v adduser >/dev/null || fail "no dialout or adduser"
list=$(./build/qm52-probe --list) || fail "qm52-probe --list: exit status $?"
echo "$list" | grep -qx "COM1	${usb#/dev/}	accessible" || fail "qm52-probe --list: $list"
echo "$list" | grep -qx "COM2	$work/no-such-port-2	not accessible: .*" || fail "qm52-probe --list: $list"
kill "$converter"
wait_end "$converter" || true
converter=""

# owsim, fed from a pipe as from a terminal; its first line is the terminal to link.
mkfifo "$work/owsim.in"
./build/owsim --type ds18b20 --temp 21.5 <"$work/owsim.in" >"$work/owsim.out" &
sim=$!
exec 3>"$work/owsim.in"
wait_for "$patience" "terminal from owsim" test -s "$work/owsim.out"
pts=$(head -1 "$work/owsim.out")
case $pts in /dev/pts/*) ;; *) fail "owsim printed $pts" ;; esac
ln -sfn "$pts" build/ports/com1
./build/qm52-probe COM1 | grep -qx 'celsius=21.5000' || fail "qm52-probe COM1"
./build/QM52 &
program=$!
window_appears "$program" "$patience"
# The start-up's search shows its own window; Start is for the main window alone.
wait_for "$patience" "end of the start-up's search" only_main_window "$program"
xdotool windowfocus --sync "$(window_of "$program")" key F9  # Start
wait_for "$patience" "measurement after Start" titled "$program" '^t = 21\.5 .C$'
owsim_says() {  # command: owsim's answer
    lines=$(wc -l <"$work/owsim.out")
    echo "$1" >&3
    wait_for "$patience" "answer to $1" sh -c "[ \$(wc -l <'$work/owsim.out') -gt $lines ]"
    tail -1 "$work/owsim.out"
}
# What the README says each command does, in the window's title.
for step in "temp -3.25|^t = -3\.3 .C$" "fault empty|^Sensor rerror!$" "fault none|^t = -3\.3 .C$"; do
    command=${step%%|*}
    [ "$(owsim_says "$command")" = ok ] || fail "owsim: $command"
    wait_for "$patience" "title ${step#*|} after $command" titled "$program" "${step#*|}"
done
end_with_ctrl_q "$program"
program=""
# The history kept what the walkthrough measured; the README's exports of it, by the name the
# installed program has.
QM52() { ./build/QM52 "$@"; }
QM52 --export-history 2026-12-01 now december.csv || fail "export-history to a file: $?"
# Its header names the measured sensor (the end-to-end test checks the exported values).
head -1 december.csv | grep -q '^time,28' || fail "export-history: $(cat december.csv)"
QM52 --export-history 2026-12-18T06:00 2026-12-18T18:00 - >"$work/export.csv" ||
    fail "export-history to standard output: $?"
[ -s "$work/export.csv" ] || fail "export-history wrote nothing to standard output"
exec 3>&-  # Ctrl+D
wait_end "$sim" || fail "owsim's exit status $? after the end of its input"
sim=""

# A bus of several sensors, and the commands the README names for it.
rm "$work/owsim.in"
mkfifo "$work/owsim.in"
./build/owsim --sensor ds18b20,temp=4 --sensor ds18b20,temp=-18 --sensor ds18s20,temp=21.5 \
    <"$work/owsim.in" >"$work/owsim.out" &
sim=$!
exec 3>"$work/owsim.in"
wait_for "$patience" "terminal from the bus's owsim" test -s "$work/owsim.out"
added=$(owsim_says "add ds18b20,temp=30")
case $added in "ok 28"??????????????) ;; *) fail "owsim add: $added" ;; esac
[ "$(owsim_says "on ${added#ok } temp 5")" = ok ] || fail "owsim on"
listed=$(owsim_says list)
[ "$(echo "$listed" | wc -w)" -eq 5 ] && echo "$listed" | grep -qF " ${added#ok }:ds18b20" ||
    fail "owsim list: $listed"
[ "$(owsim_says "remove ${added#ok }")" = ok ] || fail "owsim remove"
exec 3>&-
wait_end "$sim" || fail "the bus's owsim's exit status $? after the end of its input"
sim=""

mkdir -p ~/.config
printf '%s\n' 'the password' > ~/.config/qm52-mqtt-password
chmod 600 ~/.config/qm52-mqtt-password
[ "$(stat -c %a ~/.config/qm52-mqtt-password)" = 600 ] || fail "password file mode"
echo "readme test passed"
