#!/bin/sh
# Installs what is needed, then builds and runs every test three times: a plain build, a
# ThreadSanitizer build and an AddressSanitizer/UBSan build; then the fuzz targets.
set -eu
cd "$(dirname "$0")/.."
./tools/install-deps.sh
jobs=$(nproc)

# Tests that drive the simulator or the real program through a pseudo-terminal and Xvfb
# depend on timing; on a loaded machine a failed one gets two more tries.
run_suite() {  # folder, extra cmake arguments...
    dir=$1; shift
    echo "== $dir"
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
    cmake --build "$dir" -j"$jobs"
    (cd "$dir" && ctest --output-on-failure -j"$jobs" --timeout 300 --repeat until-pass:3)
}

run_suite build
# The Windows build of uartio, the core and the probe, run under Wine against owsim.
if command -v wine >/dev/null && command -v x86_64-w64-mingw32-g++-posix >/dev/null; then
    echo "== build-windows"
    ./tools/build-windows.sh build-windows
    ./tools/windows/wine-tests.sh build-windows build
fi
run_suite build-tsan -DQM52_SANITIZE=thread -DQM52_BENCH=OFF
run_suite build-asan -DQM52_SANITIZE=address -DQM52_BENCH=OFF
if [ -x tools/fuzz.sh ]; then ./tools/fuzz.sh; fi
echo "== all tests passed"
