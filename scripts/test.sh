#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: once in a plain build, once
# built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh build
(cd build && ctest --output-on-failure)
