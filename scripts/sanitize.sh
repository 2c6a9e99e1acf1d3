#!/usr/bin/env bash
# Builds the tree with AddressSanitizer and UndefinedBehaviorSanitizer (GCC) in
# its own build directory and runs every test program under both. Any report
# stops its program, so the test fails; leaks are checked when a program ends.
# The Windows program is left out: mingw-w64 has no sanitizer runtimes.
#   scripts/sanitize.sh [ctest arguments...]   e.g. scripts/sanitize.sh -R tst_n81
# BUILD_DIR (default build-asan) and JOBS (default: the number of cores) adjust it.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build-asan}
JOBS=${JOBS:-$(nproc)}
# The instrumented library is linked once, as the shared library every test
# program loads: the build takes about 9 GB. A disk it would fill fails every
# other build on it, so it does not start without 10 GB and 5 GB to spare.
need_gb=10
spare_gb=5
mkdir -p "$BUILD_DIR"
free_gb=$(df -P -BG "$BUILD_DIR" | awk 'NR == 2 { sub("G", "", $4); print $4 }')
used_gb=$(du -s -BG "$BUILD_DIR" | awk '{ sub("G", "", $1); print $1 }')
if [ $((free_gb + used_gb)) -lt $((need_gb + spare_gb)) ]; then
  echo "scripts/sanitize.sh: the build needs about $need_gb GB and $spare_gb GB to spare; ${free_gb} GB free beside ${used_gb} GB in $BUILD_DIR" >&2
  exit 1
fi
san="-fsanitize=address,undefined -fno-omit-frame-pointer"
# -O1 keeps the reports' stacks readable; -g1 gives them file and line at a
# fraction of full debug information's cost.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$san" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" -DCMAKE_SHARED_LINKER_FLAGS="$san" -DCMAKE_MODULE_LINKER_FLAGS="$san" \
  -DORV_PARTS="engine;plugins;app;host;devserver;tests" \
  -DORV_MINGW_CXX=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$PWD/scripts/ubsan.supp"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
cd "$BUILD_DIR"
ctest --output-on-failure --parallel "$JOBS" "$@"
