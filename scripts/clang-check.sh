#!/usr/bin/env bash
# scripts/clang-check.sh CLANGXX BUILD_DIR [JOBS]: checks that clang accepts
# every source the fuzz build (scripts/fuzz.sh) compiles with it: the engine,
# the plug-ins, the application library and the fuzz targets, as the normal
# build in BUILD_DIR compiles them (its compile_commands.json: the same flags,
# the same unity batches), parsed and checked by clang without generating
# code. GCC accepts some C++ that clang 14 refuses (a structured binding
# captured by a lambda); this keeps such a line from stopping the fuzz build
# unseen. Warnings are left to the builds; only errors fail.
set -euo pipefail
clang=$1
build=$(cd "$2" && pwd)
jobs=${3:-2}
db="$build/compile_commands.json"
[ -f "$db" ] || { echo "no $db: configure the build first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# One file per compilation: its directory, then its command (CMake writes
# each field of an entry on a line of its own).
count=0
dir=""
command=""
while IFS= read -r line; do
  case "$line" in
    *'"directory": "'*) dir=$(sed -e 's/^[^:]*: "//' -e 's/",\{0,1\}$//' <<<"$line") ;;
    *'"command": "'*) command=$(sed -e 's/^[^:]*: "//' -e 's/",\{0,1\}$//' -e 's/\\"/"/g' -e 's/\\\\/\\/g' <<<"$line") ;;
    *'"file": "'*)
      object=$(sed -n 's/.* -o \([^ ]*\) .*/\1/p' <<<"$command")
      case "$object" in
        */tests/* | *tst_* | *cmake_pch.hxx* ) ;;
        engine/* | plugins/* | app/* | fuzz/*)
          count=$((count + 1))
          printf '%s\n%s\n' "$dir" "$command" >"$work/$count.entry" ;;
      esac ;;
  esac
done <"$db"
[ "$count" -gt 0 ] || { echo "no sources of the fuzz build in $db" >&2; exit 1; }

check() {
  local entry=$1 dir command
  dir=$(sed -n 1p "$entry")
  command=$(sed -n 2p "$entry")
  eval "set -- $command"
  shift # the compiler
  local args=() skip=""
  for arg in "$@"; do
    if [ -n "$skip" ]; then
      case "$skip" in
        object) ;;
        # GCC's precompiled header beside it would be taken by clang: its
        # text, under another name, instead.
        include)
          if [[ "$arg" == *cmake_pch.hxx ]]; then
            local copy="$WORK/$(md5sum <<<"$arg" | cut -c1-16).hxx"
            [ -f "$copy" ] || cp "$arg" "$copy"
            args+=(-include "$copy")
          else
            args+=(-include "$arg")
          fi ;;
      esac
      skip=""
      continue
    fi
    case "$arg" in
      -o) skip=object ;;
      -include) skip=include ;;
      -c | -Winvalid-pch) ;;
      *) args+=("$arg") ;;
    esac
  done
  if ! out=$(cd "$dir" && "$CLANG" -fsyntax-only -w "${args[@]}" 2>&1); then
    printf '%s\n' "$out" | grep -E 'error' | head -20
    return 1
  fi
}
export -f check
export CLANG="$clang" WORK="$work"

echo "clang checks $count compilations of the fuzz build"
if ! ls "$work"/*.entry | xargs -P "$jobs" -n 1 bash -c 'check "$0"'; then
  echo "clang refuses sources that GCC builds: scripts/fuzz.sh would stop at them" >&2
  exit 1
fi
echo "clang accepts every source of the fuzz build"
