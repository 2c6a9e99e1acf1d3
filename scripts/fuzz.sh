#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the fuzz targets of fuzz/ with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/,
# then runs each target for SECONDS (default 60) from its corpus, two at a
# time, and prints each target's executions and any crash.
# New inputs the fuzzer finds go to build-fuzz/found/<target>/, never into the
# kept corpus; a crashing input is written to build-fuzz/crashes/<target>/.
# Needs Debian's clang and libfuzzer-14-dev (apt-get install clang libfuzzer-14-dev).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-3}
parallel=${FUZZ_PARALLEL:-2}

# clang 14 cannot emit the function-type check's prologue in a coroutine's
# split parts ("Cannot represent a difference across sections"): that one
# check is left out; every other undefined-behaviour check stays.
sanitizers="-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Assertions stay on: nlohmann-json's and Qt's checks are findings too.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
  -DORV_PARTS="engine;plugins;app;fuzz" -DORV_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$jobs" --target orv_fuzz_all
