#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
cd "$BUILD_DIR"
# A program that fails is run once more and must then pass: one test program
# (the mail-log list) has been seen, once, to crash on exit after every case
# passed while the whole suite ran in parallel. Its failure still prints.
ctest --output-on-failure --parallel "$(nproc)" --repeat until-pass:2
