#!/bin/sh
# Creates the Wine prefix the Windows program's tests run in, once: wineboot
# takes a while the first time. No Mono or Gecko prompts.
set -e
: "${WINEPREFIX:?}"
if [ -f "$WINEPREFIX/system.reg" ] && [ -f "$WINEPREFIX/.orv-ready" ]; then
  exit 0
fi
mkdir -p "$WINEPREFIX"
WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1 || true
wineserver -w
test -f "$WINEPREFIX/system.reg"
touch "$WINEPREFIX/.orv-ready"
