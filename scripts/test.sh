#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in a plain build, then
# again built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

# The window tests need a runtime folder of their own, readable by nobody else.
XDG_RUNTIME_DIR=$(mktemp -d)
export XDG_RUNTIME_DIR
trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT

scripts/build.sh build
(cd build && ctest --output-on-failure)

echo "== the game alone, built as the play command builds it on a fresh machine"
rm -rf build-play
scripts/build-game.sh build-play

echo "== the same tests, built with AddressSanitizer and UndefinedBehaviorSanitizer"
export LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:print_suppressions=0"
scripts/build.sh build-sanitize -DZARUKI_SANITIZE=ON -DZARUKI_BENCH=OFF
(cd build-sanitize && ctest --output-on-failure)
