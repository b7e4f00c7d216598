#!/usr/bin/env bash
# The patterns' fitting on a few hundred games: the same bytes with one job and with several, the
# same again when a stopped run is taken up where it stopped, and a file the game can read.
#
#   fit_patterns_test.sh ZARUKI_FIT_PATTERNS ZARUKI_MATCH
set -euo pipefail
fit=$1
match=$2

fail() {
  echo "fit_patterns_test: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Small enough for seconds: few games, solved to 8 empty squares, 2-ply labels, a short fit.
options=(--games 150 --exact-empties 8 --label-depth 2 --rounds 20)
"$fit" "${options[@]}" --jobs 1 --work "$scratch/one" >"$scratch/one.bin" 2>"$scratch/one.err" ||
  fail "one job: $(tail -3 "$scratch/one.err")"
"$fit" "${options[@]}" --jobs 4 --work "$scratch/four" >"$scratch/four.bin" 2>"$scratch/four.err" ||
  fail "four jobs: $(tail -3 "$scratch/four.err")"
cmp -s "$scratch/one.bin" "$scratch/four.bin" || fail "one job and four wrote different bytes"
grep -q "positions; held out in all" "$scratch/one.err" || fail "no figures: $(tail -3 "$scratch/one.err")"

# A run stopped partway leaves some labels and stages unmade: they are made again, the same.
rm "$scratch/four/labels-30.bin" "$scratch/four/labels-31.bin" "$scratch/four/stage-3.bin"
ls "$scratch/four" | grep -q '^stage-' || fail "no stage kept in the work folder"
"$fit" "${options[@]}" --jobs 3 --work "$scratch/four" >"$scratch/again.bin" 2>"$scratch/again.err" ||
  fail "taken up again: $(tail -3 "$scratch/again.err")"
cmp -s "$scratch/one.bin" "$scratch/again.bin" || fail "the run taken up again wrote different bytes"
grep -q "positions kept from an earlier run" "$scratch/again.err" || fail "the games were played again"

# Other options make other files, in a folder of their own or in the same one.
"$fit" --games 150 --exact-empties 8 --label-depth 1 --rounds 20 --jobs 4 --work "$scratch/four" \
  >"$scratch/other.bin" 2>/dev/null || fail "other options failed"
cmp -s "$scratch/one.bin" "$scratch/other.bin" && fail "another label depth wrote the same bytes"

# What it wrote is a file of pattern values that the tools read and play with.
"$match" 2 "6,threads=1,patterns=$scratch/one.bin" --openings 1 --time 0.01 >"$scratch/match.out" 2>&1 ||
  fail "the file written is not played: $(cat "$scratch/match.out")"
grep -q "2 games" "$scratch/match.out" || fail "no match played: $(cat "$scratch/match.out")"
echo "fit_patterns_test: passed"
