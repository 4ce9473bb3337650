#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is needed, then builds and runs every test, each in the configuration where it
# tells most: every test under AddressSanitizer and UBSan; those that run our code on two
# threads under ThreadSanitizer; the real program end to end, its install, package and README
# in the plain build that is packed; the Windows build under Wine; then the fuzz targets. Each
# configuration is built once. Most tests wait on pseudo-terminals, Xvfb and timers rather
# than compute, so the next configurations build at the lowest priority while a suite runs,
# and the suite keeps the processors when it needs them. On two cores it takes about 35
# minutes from a cold compiler cache.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh test
jobs=$(nproc)
logs=$(mktemp -d)
# A compiler cache spares a run the objects an earlier one compiled, in this checkout or in
# another (CI's clean clones, the README test's copy): paths count from the checkout, and
# the folder an object was compiled in is no part of its key.
launcher=""
if command -v ccache >/dev/null; then
    launcher="-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
    CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
    export CCACHE_DIR CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
fi
builder=""
# A run that stops early ends the background builds too, down to the last compiler.
kill_tree() {  # pid: the parent first, so that it starts nothing new
    children=$(ps -o pid= --ppid "$1" 2>/dev/null || true)
    kill "$1" 2>/dev/null || true
    for child in $children; do kill_tree "$child"; done
}
trap '[ -z "$builder" ] || kill_tree "$builder"; rm -rf "$logs"' EXIT

configure_and_build() {  # folder, extra cmake arguments...
    dir=$1
    shift
    # shellcheck disable=SC2086
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQM52_TEST_EACH_CASE=OFF $launcher \
        "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
}
# Tests that drive the simulator or the real program through a pseudo-terminal and Xvfb
# depend on timing; on a loaded machine a failed one gets two more tries.
run_tests() {  # folder
    echo "== tests in $1"
    (cd "$1" && ctest --output-on-failure -j"$jobs" --timeout 300 --repeat until-pass:3)
}
windows_available() {
    command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null
}
# The background builds leave their log and a mark when done; a suite waits for the mark of
# the build it needs.
background_build() {  # folder, command...
    dir=$1
    shift
    if "$@" >"$logs/$dir.log" 2>&1; then touch "$logs/$dir.done"; else touch "$logs/$dir.failed"; fi
}
wait_for_build() {  # folder
    echo "== $1"
    until [ -e "$logs/$1.done" ] || [ -e "$logs/$1.failed" ]; do sleep 5; done
    cat "$logs/$1.log"
    [ -e "$logs/$1.done" ] || { echo "== the build of $1 failed"; exit 1; }
}
# The sanitizer builds compile with less optimisation and line tables only; their reports
# still name file and line. The AddressSanitizer build compiles with clang, in half the time
# g++ takes with a sanitizer; the ThreadSanitizer build stays with g++, since clang 14's
# runtime aborts in a fork from a process with threads (QProcess does that). The packed
# build is g++'s, the distribution's compiler.
sanitizer_build() {  # folder, sanitizer, tests, C compiler, C++ compiler
    configure_and_build "$1" -DQM52_SANITIZE="$2" -DQM52_TESTS="$3" -DQM52_BENCH=OFF \
        -DCMAKE_C_COMPILER="$4" -DCMAKE_CXX_COMPILER="$5" \
        -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG"
}
# One after the other, in the order the suites need them, from a subshell that first lowers
# its own priority, so that everything it starts inherits it.
background_builds() {
    renice -n 19 -p "$(sh -c 'echo $PPID')" >/dev/null
    background_build build-asan sanitizer_build build-asan address all clang clang++
    background_build build-tsan sanitizer_build build-tsan thread threads gcc g++
    if windows_available; then
        background_build build-windows windows_build
    fi
}
# uartio, the core and the probe for Windows; the program and its package too where Qt for
# Windows is cached, or can be built here in about 15 minutes (6 cores and more).
windows_build() {
    if windows_dependencies; then
        ./tools/build-windows.sh --package build-windows
    else
        ./tools/build-windows.sh build-windows
    fi
}
# Qt and libmosquitto for Windows are built from Debian's sources into a cache outside the
# checkout. Where they cannot be had (too few cores for Qt's 85 CPU-minutes, no source
# archive, a failed build), the program tests are skipped with one line saying why; the
# core's Windows tests still run.
windows_dependencies() {
    if ! ./tools/windows/qt-cache.sh >/dev/null; then
        if [ "$jobs" -lt 6 ]; then
            echo "== Windows program tests skipped: no Qt for Windows in the cache, and building" \
                "it on $jobs cores would take about an hour (tools/windows/build-qt.sh)"
            return 1
        fi
        if ! ./tools/windows/build-qt.sh; then
            echo "== Windows program tests skipped: Qt for Windows could not be built here (above)"
            return 1
        fi
    fi
    if ! ./tools/windows/build-mosquitto.sh >/dev/null; then
        echo "== Windows program tests skipped: libmosquitto for Windows could not be built here"
        return 1
    fi
}

echo "== build"
# As tools/run.sh builds it, for the package.
configure_and_build build -DQM52_HARDENING=ON -DQM52_TESTS=program -DQM52_BENCH=ON
(background_builds) &
builder=$!
run_tests build
wait_for_build build-asan
run_tests build-asan
wait_for_build build-tsan
run_tests build-tsan
# The Windows build under Wine against owsim: uartio, the core and the probe, and the
# program end to end where it was built.
if windows_available; then
    wait_for_build build-windows
    ./tools/windows/wine-tests.sh build-windows build
fi
builder=""
if [ -x tools/fuzz.sh ]; then ./tools/fuzz.sh; fi
echo "== all tests passed"
