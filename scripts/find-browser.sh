#!/usr/bin/env bash
# Says whether this machine has a web browser that a sign-in page could open in.
#
#   scripts/find-browser.sh
#
# Prints the browser and exits 0 when $BROWSER names a program, when
# x-www-browser or a common browser is installed, or when the desktop has a
# handler for web addresses; exits 1 and prints nothing otherwise.
set -uo pipefail

if [ -n "${BROWSER:-}" ]; then
  IFS=: read -ra candidates <<<"$BROWSER"
  for candidate in "${candidates[@]}"; do
    program=${candidate%% *}
    if [ -n "$program" ] && command -v "$program" >/dev/null 2>&1; then
      echo "$program"
      exit 0
    fi
  done
fi

for program in x-www-browser firefox firefox-esr chromium chromium-browser google-chrome epiphany-browser konqueror; do
  if command -v "$program" >/dev/null 2>&1; then
    echo "$program"
    exit 0
  fi
done

if command -v xdg-open >/dev/null 2>&1 && command -v xdg-mime >/dev/null 2>&1; then
  handler=$(xdg-mime query default x-scheme-handler/https 2>/dev/null)
  if [ -n "$handler" ]; then
    echo "$handler"
    exit 0
  fi
fi
exit 1
