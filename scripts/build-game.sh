#!/usr/bin/env bash
# Builds the game alone into build/ (or the folder given), as quickly as a first game wants it: a
# folder the tests configured is only brought up to date; a new one is configured for the game
# alone, with no tests, benchmarks or measuring tools, optimised as the tested build is but
# without debug information, and compiled a few files at a time (a unity build), which on two
# cores takes about half as long.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
game_only=()
if [[ ! -f $dir/CMakeCache.txt ]]; then
  game_only=(-DCMAKE_BUILD_TYPE=Release "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG" -DCMAKE_UNITY_BUILD=ON
    -DZARUKI_TESTS=OFF -DZARUKI_BENCH=OFF -DZARUKI_TOOLS=OFF)
fi
cmake -S . -B "$dir" "${game_only[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target zaruki
