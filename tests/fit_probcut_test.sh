#!/usr/bin/env bash
# The selective search's fitting on a few dozen positions: the same bytes with one job and with
# several, a forecast for every number of empty squares, and nothing that is not a number.
#
#   fit_probcut_test.sh ZARUKI_FIT_PROBCUT
set -euo pipefail
fit=$1

fail() {
  echo "fit_probcut_test: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

options=(--positions 60 --deepest 6)
"$fit" "${options[@]}" --jobs 1 >"$scratch/one.h" 2>"$scratch/one.err" || fail "one job: $(tail -3 "$scratch/one.err")"
"$fit" "${options[@]}" --jobs 3 >"$scratch/three.h" 2>"$scratch/three.err" || fail "three jobs: $(tail -3 "$scratch/three.err")"
cmp -s "$scratch/one.h" "$scratch/three.h" || fail "one job and three wrote different bytes"
[[ $(grep -c '// [0-9]* empty$' "$scratch/one.h") -eq 61 ]] || fail "not a row for each number of empty squares"
grep -qi 'nan\|inf' "$scratch/one.h" && fail "a forecast that is not a number"
grep -q -- '--positions 60 --deepest 6 --jobs J' "$scratch/one.h" || fail "the command that remakes it is not named"
"$fit" --positions 60 --deepest 7 --jobs 3 >"$scratch/other.h" 2>/dev/null || fail "other options failed"
cmp -s "$scratch/one.h" "$scratch/other.h" && fail "another depth wrote the same bytes"
echo "fit_probcut_test: passed"
