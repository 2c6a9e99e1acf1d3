#!/usr/bin/env bash
# The resident memory of the client showing a register of 500 rows (the
# medical-note register's page, loaded from the loopback fixture) against a
# bare Qt window showing a 500-row QStandardItemModel of the same values (a
# program linking Qt Widgets alone): each in its own process, offscreen, read
# from /proc/self/status once its window has painted; the median of RUNS each.
#     scripts/register-memory.sh            (after the build; BUILD_DIR=build)
set -euo pipefail
cd "$(dirname "$0")/.."
bench="${BUILD_DIR:-build}/bench"
runs="${RUNS:-5}"
for p in register_memory register_memory_bare; do
    [ -x "$bench/$p" ] || { echo "build $bench/$p first (cmake --build ${BUILD_DIR:-build} --target $p)" >&2; exit 1; }
done
table=$(mktemp)
trap 'rm -f "$table"' EXIT
"$bench/register_memory" table >"$table"

median() { sort -n | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
field() { awk -v f="$1" '{for (i = 1; i < NF; ++i) if ($i == f) print $(i + 1)}'; }
: >"$table.client"; : >"$table.bare"
trap 'rm -f "$table" "$table.client" "$table.bare"' EXIT
for _ in $(seq "$runs"); do
    "$bench/register_memory" client 2>/dev/null >>"$table.client"
    "$bench/register_memory_bare" "$table" 2>/dev/null >>"$table.bare"
done
client=$(field rss_kb <"$table.client" | median)
bare=$(field rss_kb <"$table.bare" | median)
client_peak=$(field hwm_kb <"$table.client" | median)
bare_peak=$(field hwm_kb <"$table.bare" | median)
awk -v c="$client" -v b="$bare" -v cp="$client_peak" -v bp="$bare_peak" 'BEGIN {
    printf "resident: client %.1f MB, bare %.1f MB, ratio %.2f (aim: at most 2)\n", c / 1024, b / 1024, c / b
    printf "peak:     client %.1f MB, bare %.1f MB, ratio %.2f\n", cp / 1024, bp / 1024, cp / bp
}'
