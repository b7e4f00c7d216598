#!/usr/bin/env bash
# Configures and builds the game, its tests, benchmarks and measuring tools into build/ (or the
# folder given); options after the folder go to cmake and win over these. The folder may have
# been configured for the game alone by scripts/play.sh: everything is switched on again, and each
# file compiles on its own.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
extra=()
[[ ${CI:-} == true ]] && extra+=(-DZARUKI_WERROR=ON)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_UNITY_BUILD=OFF -DZARUKI_TESTS=ON -DZARUKI_BENCH=ON -DZARUKI_TOOLS=ON "${extra[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
