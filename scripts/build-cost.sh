#!/usr/bin/env bash
# Measures what a cold build costs: configures a fresh build directory as the
# test command does, builds everything, and prints the CPU and wall seconds,
# the lines of C++ in the tree and, last, CPU seconds per 1,000 lines.
#   COST_BUILD_DIR  where to build (default: a new temporary directory, removed after)
#   COST_JOBS       parallel jobs (default: nproc)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=${COST_JOBS:-$(nproc)}
if [ -n "${COST_BUILD_DIR:-}" ]; then
  dir=$COST_BUILD_DIR
  rm -rf "$dir"
else
  dir=$(mktemp -d /tmp/orvanta-build-cost.XXXXXX)
  trap 'rm -rf "$dir"' EXIT
fi

log=$(mktemp /tmp/orvanta-build-cost-log.XXXXXX)
TIMEFORMAT='%R %U %S'
{ time {
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$dir" --parallel "$jobs" >"$log" 2>&1 || { tail -n 40 "$log" >&2; exit 1; }
  } ; } 2>"$log.time"
read -r wall user sys <"$log.time"
rm -f "$log" "$log.time"

lines=$(git ls-files -z -- '*.cpp' '*.h' | xargs -0 cat | wc -l)
awk -v w="$wall" -v u="$user" -v s="$sys" -v l="$lines" -v j="$jobs" 'BEGIN {
  cpu = u + s
  printf "CPU seconds: %.0f (user %.0f, sys %.0f)\n", cpu, u, s
  printf "wall seconds: %.0f (%d jobs)\n", w, j
  printf "lines of C++: %d\n", l
  printf "CPU seconds per 1,000 lines: %.1f\n", cpu * 1000 / l
}'
