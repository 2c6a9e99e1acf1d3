#!/usr/bin/env bash
# Runs the client against the local development backend, signed in through the
# development identity provider. Without a display it runs under Xvfb, saves
# screenshots of the sign-in page and of what it reached into screenshots/, and
# stops.
#
#   ORVANTA_DEV_ACCOUNT  the account to sign in as (default g.papadopoulos@orvanta.test;
#                        see devserver/data/accounts.json)
#   ORVANTA_DEV_PORT     the development backend's port (default 8080)
#   ORVANTA_DEV_OPEN     menu keys the headless run opens and captures after the
#                        dashboard, each with its first record (default w500)
#   ORVANTA_DEV_PICK_FILE the file the image pickers answer with; a relative
#                        path is read from the directory the command was started in
#   BUILD_DIR            the build directory (default build)
set -euo pipefail
START_DIR=$(pwd)
cd "$(dirname "$0")/.."
ROOT=$(pwd)
# The client runs from the development build's folder: a relative pick file
# would be looked for there.
if [ -n "${ORVANTA_DEV_PICK_FILE:-}" ]; then
  case $ORVANTA_DEV_PICK_FILE in
    /*) ;;
    *) export ORVANTA_DEV_PICK_FILE="$START_DIR/$ORVANTA_DEV_PICK_FILE" ;;
  esac
  if [ ! -f "$ORVANTA_DEV_PICK_FILE" ]; then
    echo "ORVANTA_DEV_PICK_FILE names no file: ${ORVANTA_DEV_PICK_FILE}" >&2
    exit 1
  fi
fi

scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
PORT=${ORVANTA_DEV_PORT:-8080}
ACCOUNT=${ORVANTA_DEV_ACCOUNT:-g.papadopoulos@orvanta.test}
BASE="http://127.0.0.1:${PORT}"

case $PORT in
  '' | *[!0-9]*) echo "ORVANTA_DEV_PORT is not a port number: ${PORT}" >&2; exit 1 ;;
esac
# A port that another program holds would leave sign-in failing in ways
# nobody can read; say who holds it before building anything.
port_check=0
holder=$(scripts/port-holder.sh "$PORT") || port_check=$?
if [ "$port_check" = 1 ]; then
  echo "Port ${PORT} is already in use by ${holder}." >&2
  echo "Stop that program, or choose another port with ORVANTA_DEV_PORT (for example ORVANTA_DEV_PORT=$((PORT + 1)))." >&2
  exit 1
fi

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DORV_HOST_LOCAL="$BASE" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target orv_dev_run orvanta-devserver

# A private settings folder: the environment choice ("local"), the mail log's
# development write guard (seven digits; the development backend takes any)
# and the authentication kit's options for the development identity provider.
# None of these is a secret: the development provider takes any key and client.
RUN_DIR=$(mktemp -d /tmp/orvanta-run.XXXXXX)
mkdir -p "$RUN_DIR/config/Orvanta"
printf '[General]\nenv_override=local\nmailer_update_passkey=1000001\n' >"$RUN_DIR/config/Orvanta/OrvantaApp.conf"

HEADLESS=0
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then HEADLESS=1; fi
# The development identity provider needs no person at a browser: where there
# is none, a command follows its redirect back to the client.
COMMAND_BROWSER="browserCommand=curl --silent --output /dev/null --location --max-redirs 3"
if [ "$HEADLESS" = 1 ]; then
  # Nothing is remembered either: there is no credential store.
  BROWSER_LINE=$COMMAND_BROWSER
  STORE=none
elif scripts/find-browser.sh >/dev/null; then
  BROWSER_LINE=""
  STORE=system
else
  echo "No web browser found: signing in through the development identity provider without one."
  BROWSER_LINE=$COMMAND_BROWSER
  STORE=system
fi
cat >"$RUN_DIR/auth.ini" <<INI
[auth]
apiKey=dev-api-key
projectId=orvanta-local
appId=orvanta-local-app
oauthClientId=orvanta-dev-client
authorizationEndpoint=${BASE}/dev-idp/authorize
tokenEndpoint=${BASE}/dev-idp/token
signInWithIdpEndpoint=${BASE}/dev-idp/v1/accounts:signInWithIdp
secureTokenEndpoint=${BASE}/dev-idp/v1/token
loginHint=${ACCOUNT}
credentialStore=${STORE}
authorizationTimeoutSec=60
${BROWSER_LINE}
INI

"$BUILD_DIR/bin/orvanta-devserver" --port "$PORT" --auto-account "$ACCOUNT" >"$RUN_DIR/devserver.log" 2>&1 &
DEVSERVER_PID=$!
cleanup() {
  kill "$DEVSERVER_PID" 2>/dev/null || true
  wait "$DEVSERVER_PID" 2>/dev/null || true
  rm -rf "$RUN_DIR"
}
trap cleanup EXIT

for _ in $(seq 1 50); do
  if grep -q "listening" "$RUN_DIR/devserver.log" 2>/dev/null; then break; fi
  if ! kill -0 "$DEVSERVER_PID" 2>/dev/null; then break; fi
  sleep 0.1
done
if ! grep -q "listening" "$RUN_DIR/devserver.log" 2>/dev/null; then
  echo "The development backend did not start:" >&2
  cat "$RUN_DIR/devserver.log" >&2
  exit 1
fi
echo "Development backend on ${BASE} (signing in as ${ACCOUNT})"

export XDG_CONFIG_HOME="$RUN_DIR/config"
export ORVANTA_AUTH_SETTINGS="$RUN_DIR/auth.ini"
# The development build: the host beside the library with the unattended driver.
cd "$BUILD_DIR/bin/dev"
if [ "$HEADLESS" = 0 ]; then
  export ORVANTA_DEV_CAPTURE_DIR="$ROOT/screenshots"
  export ORVANTA_DEV_AUTO_SIGN_IN=1
  ./OrvantaApp
  exit 0
fi

SHOTS="$ROOT/screenshots"
# The run's own shots are <number>-<name>.png, any number of them: an earlier
# run's must not mix into this one's.
run_shots() {
  { find "$SHOTS" -maxdepth 1 -type f -regextype posix-extended -regex '.*/[0-9]+-[^/]*\.png' 2>/dev/null || true; } | sort -V
}
run_shots | while IFS= read -r shot; do rm -f "$shot"; done
export ORVANTA_DEV_CAPTURE_DIR="$SHOTS"
export ORVANTA_DEV_AUTO_SIGN_IN=1
export ORVANTA_DEV_QUIT_AFTER_CAPTURE=1
export ORVANTA_DEV_OPEN=${ORVANTA_DEV_OPEN:-w500}
export QT_QPA_PLATFORM=xcb
status=0
timeout 120 xvfb-run --auto-servernum --server-args="-screen 0 1400x800x24" ./OrvantaApp || status=$?
echo
shots=$(run_shots)
if [ -n "$shots" ]; then
  echo "Screenshots:"
  echo "$shots"
fi
if ! ls "$SHOTS"/02-signed-in.png >/dev/null 2>&1; then
  echo "The client did not reach the signed-in state (exit status $status)." >&2
  exit 1
fi
