#!/usr/bin/env bash
# Says which program listens on a TCP port of this machine.
#
#   scripts/port-holder.sh PORT
#
# Exits 0 and prints nothing when no program listens on PORT. Otherwise prints
# each listening program as "NAME (process ID)" on one line and exits 1. A
# program hidden from this user (another user's, when not run as root) shows
# as "a process this user cannot see". Exits 2 when it cannot tell. Needs ss
# (Debian package iproute2).
set -euo pipefail
port=${1:?usage: port-holder.sh PORT}

case $port in
  '' | *[!0-9]*) echo "port-holder.sh: not a port number: ${port}" >&2; exit 2 ;;
esac
if ! listeners=$(ss -Hltnp "sport = :${port}"); then
  echo "port-holder.sh: cannot list the listening ports" >&2
  exit 2
fi
if [ -z "$listeners" ]; then
  exit 0
fi

holders=()
for pid in $(grep -o 'pid=[0-9]*' <<<"$listeners" | cut -d= -f2 | sort -un); do
  # The program's own file name; its arguments are not shown (they may hold secrets).
  name=$(basename "$(readlink "/proc/${pid}/exe" 2>/dev/null || cat "/proc/${pid}/comm" 2>/dev/null || echo unknown)")
  holders+=("${name} (process ${pid})")
done
if [ ${#holders[@]} -eq 0 ]; then
  holders=("a process this user cannot see")
fi
line=""
for holder in "${holders[@]}"; do
  line+="${line:+, }${holder}"
done
echo "$line"
exit 1
