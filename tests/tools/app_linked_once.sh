#!/usr/bin/env bash
# tests/tools/app_linked_once.sh TESTS_LIBRARY BUILD_DIR STARTED_LIBRARY...
# The application's code is in the build once per library, never in a program.
# - No program under BUILD_DIR's bin/, tests/, bench/ or fuzz/ defines a name
#   the tests' library (TESTS_LIBRARY) defines, other than an inline
#   function's or a template's: a program holding the application's code
#   makes a build the size of the whole library times every program (the
#   sanitizer build's tens of gigabytes), and gives the program registries,
#   singletons and resources apart from the library's.
# - Some program needs the tests' library, so the check above looked at them.
# - Each library a host starts (STARTED_LIBRARY) exports the engine's entry
#   and nothing else (app/app_entry.map).
set -euo pipefail
export LC_ALL=C
library=$1
build=$2
shift 2
entry=OrvAppMain
failed=0

# Names a definition of which is one copy of the code: functions and data
# defined strongly (a weak or unique one is an inline function's, a template's
# or a type's, which every user may hold), and C++ or the entry only (not the
# start-up names every program and library has). In a program they may be
# local ($1 "[TDBRtdbr]"): code compiled with hidden names, linked in whole.
strong_names() {
  awk -v entry="$entry" -v kinds="$1" '$2 ~ kinds && ($3 ~ /^_Z/ || $3 == entry) { print $3 }' | sort -u
}

library_names=$(mktemp)
program_names=$(mktemp)
copied=$(mktemp)
trap 'rm -f "$library_names" "$program_names" "$copied"' EXIT
nm -D --defined-only "$library" | strong_names "^[TDBR]$" >"$library_names"
if ! grep -qx "$entry" "$library_names"; then
  echo "$library does not export $entry: not the application's code" >&2
  exit 1
fi

programs=0
linking=0
library_file=$(basename "$library")
while IFS= read -r -d '' file; do
  headers=$(readelf -lW "$file" 2>/dev/null || true)
  [[ "$headers" == *"Requesting program interpreter"* ]] || continue
  programs=$((programs + 1))
  dynamic=$(readelf -dW "$file" 2>/dev/null || true)
  [[ "$dynamic" == *"Shared library: [$library_file]"* ]] && linking=$((linking + 1))
  nm --defined-only "$file" 2>/dev/null | strong_names "^[TDBRtdbr]$" >"$program_names" || true
  comm -12 "$library_names" "$program_names" >"$copied"
  if [ -s "$copied" ]; then
    echo "${file#"$build"/} holds $(wc -l <"$copied") of the application's functions and data, e.g.:" >&2
    sed -n 's/^/  /; 1,3p' "$copied" >&2
    failed=1
  fi
done < <(find "$build/bin" "$build/tests" "$build/bench" "$build/fuzz" -type f -perm -u+x -print0 2>/dev/null)

if [ "$linking" -eq 0 ]; then
  echo "none of the $programs programs under $build links $library_file" >&2
  failed=1
fi

for started in "$@"; do
  exported=$(nm -D --defined-only "$started" | awk '{ print $NF }' | sort -u)
  if [ "$exported" != "$entry" ]; then
    echo "${started#"$build"/} exports more than $entry ($(wc -l <<<"$exported") names), e.g.:" >&2
    grep -vx "$entry" <<<"$exported" | sed -n 's/^/  /; 1,3p' >&2
    failed=1
  fi
done

[ "$failed" -eq 0 ] && echo "$linking of $programs programs link $library_file; none holds the application's code; the started libraries export $entry alone"
exit "$failed"
