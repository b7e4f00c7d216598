#!/usr/bin/env bash
# Configures and builds the game and its tests into build/ (or the folder given).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
shift || true
extra=()
[[ ${CI:-} == true ]] && extra+=(-DZARUKI_WERROR=ON)
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" "$@" >/dev/null
cmake --build "$dir" -j "$(nproc)"
