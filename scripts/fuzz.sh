#!/usr/bin/env bash
# scripts/fuzz.sh [SECONDS]: builds the fuzz targets of fuzz/ with clang,
# libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer in build-fuzz/,
# then runs each target for SECONDS (default 60) from its corpus, two at a
# time, and prints each target's executions and any crash.
# New inputs the fuzzer finds go to build-fuzz/found/<target>/, never into the
# kept corpus; a crashing input is written to build-fuzz/crashes/<target>/.
# clang 14 and its sanitizer and fuzzer runtimes come with the other
# packages (scripts/install-deps.sh); the test command checks that clang
# accepts every source built here (scripts/clang-check.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${FUZZ_BUILD_DIR:-build-fuzz}
jobs=${FUZZ_JOBS:-3}
parallel=${FUZZ_PARALLEL:-2}

scripts/install-deps.sh

# clang 14 cannot emit the function-type check's prologue in a coroutine's
# split parts ("Cannot represent a difference across sections"): that one
# check is left out; every other undefined-behaviour check stays.
sanitizers="-fsanitize=address,undefined -fno-sanitize=function -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
# Assertions stay on (no NDEBUG): nlohmann-json's checks are findings too.
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$sanitizers" -DCMAKE_SHARED_LINKER_FLAGS="$sanitizers" \
  -DORV_PARTS="engine;plugins;app;fuzz" -DORV_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$jobs" --target orv_fuzz_all

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8

targets=()
for program in "$build"/fuzz/fuzz_*; do
  [ -f "$program" ] && [ -x "$program" ] && targets+=("$(basename "$program" | sed 's/^fuzz_//')")
done

# A picture's decode is stopped at its bound, forty ordinary photos' time as
# this build measures it: the pictures target asks it of its own program.
# Each of its inputs runs one decode, and a picked picture's encoding at most
# 1024 pixels wide after it: an input is a hang once it took that bound and a
# second (libFuzzer counts whole seconds).
decode_bound=$(ORV_FUZZ_PRINT_DECODE_BOUND=1 ASAN_OPTIONS=detect_leaks=0 "$build/fuzz/fuzz_pictures" -runs=1 2>/dev/null |
  sed -n 's/^decode bound: \([0-9.]*\) s$/\1/p')
picture_timeout=$(awk -v b="${decode_bound:-10}" 'BEGIN { t = int(b); if (t < b) t++; print t + 1 }')
echo "The pictures target's decode bound: ${decode_bound:-unknown} s; its inputs' limit: ${picture_timeout} s"

run_target() {
  local t=$1
  mkdir -p "$build/found/$t" "$build/crashes/$t" "$build/logs"
  # A hang is an input that takes more than 10 s.
  local status=0 limits=(-rss_limit_mb=2048 -timeout=10) asan=$ASAN_OPTIONS
  if [ "$t" = pictures ]; then
    # A picture's decode may hold 128 MB (kDecodeBytes): no allocation may be
    # larger, nor the process more than what the fuzzer itself holds (about
    # 150 MB under the sanitizers, their quarantine of freed memory kept
    # small), the decode's time bound's own measure (a photo of 12 MP) and
    # that. An input may take the decode's bound.
    limits=(-malloc_limit_mb=128 -rss_limit_mb=448 -timeout="$picture_timeout")
    asan=$asan:quarantine_size_mb=32
  fi
  ASAN_OPTIONS=$asan "$build/fuzz/fuzz_$t" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$t/" "$build/found/$t" "fuzz/corpus/$t" >"$build/logs/$t.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$t.status"
}

echo "Fuzzing ${#targets[@]} targets for ${seconds} s each, ${parallel} at a time"
running=0
for t in "${targets[@]}"; do
  run_target "$t" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

failed=0
for t in "${targets[@]}"; do
  log="$build/logs/$t.log"
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  if [ "$(cat "$build/logs/$t.status")" = 0 ]; then
    printf '%-10s %12s executions, no crash, hang or leak\n' "$t" "${execs:-?}"
  else
    failed=1
    printf '%-10s %12s executions, FAILED: %s\n' "$t" "${execs:-?}" \
      "$(grep -m1 -E '^(==[0-9]+==ERROR|SUMMARY|.*runtime error|fuzz check failed|ALARM|Test unit written)' "$log")"
    ls "$build/crashes/$t" | sed "s|^|           input: $build/crashes/$t/|"
  fi
done
exit "$failed"
