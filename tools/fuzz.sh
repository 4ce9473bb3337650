#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the libFuzzer targets with clang in build-fuzz and runs each for a fixed number of
# inputs from its committed seed corpus (tests/fuzz/corpus/TARGET). FUZZ_RUNS overrides the
# count. A crash leaves its input in build-fuzz/ and fails the script.
set -eu
cd "$(dirname "$0")/.."
runs=${FUZZ_RUNS:-100000}
targets="fuzz_settings"

cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DQM52_FUZZ=ON -DQM52_BENCH=OFF >/dev/null
for target in $targets; do
    echo "== $target ($runs runs)"
    cmake --build build-fuzz -j"$(nproc)" --target "$target"
    # New inputs go to a scratch folder, so the committed seeds stay as they are.
    scratch=$(mktemp -d)
    status=0
    ./build-fuzz/"$target" -runs="$runs" -seed=52 -max_len=4096 -timeout=10 \
        -artifact_prefix=build-fuzz/ -print_final_stats=1 \
        "$scratch" "tests/fuzz/corpus/$target" || status=$?
    rm -rf "$scratch"
    [ "$status" -eq 0 ] || exit "$status"
done
