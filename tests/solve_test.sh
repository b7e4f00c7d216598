#!/usr/bin/env bash
# zaruki-solve as a user runs it: positions on standard input, one answer a line, a bad line
# named on standard error while the others are still answered, and --level.
#
#   solve_test.sh ZARUKI_SOLVE
set -euo pipefail
solve=$1

fail() {
  echo "solve_test: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Every square X's but g8, which is O's, and h8, empty. X takes g8 by playing h8 and ends with all
# 64 discs; O has no move there, passes, and loses all.
full=$(printf 'XXXXXXXX%.0s' 1 2 3 4 5 6 7)XXXXXXO-
opening=---------------------------OX------XO---------------------------
{
  echo "$full X ; X to play the last square"
  echo "not a position"
  echo ""
  echo "$full O"
  echo "${opening:0:20}Z${opening:21} X"
} >"$scratch/in"

status=0
"$solve" <"$scratch/in" >"$scratch/out" 2>"$scratch/err" || status=$?
[[ $status -eq 1 ]] || fail "exit status $status with bad lines among the good ones, expected 1"
mapfile -t out <"$scratch/out"
[[ ${#out[@]} -eq 2 ]] || fail "expected 2 answers, got: ${out[*]}"
[[ ${out[0]} =~ ^h8\ \+64\ [0-9.]+\ s$ ]] || fail "the last square: '${out[0]}'"
[[ ${out[1]} =~ ^pass\ -64\ [0-9.]+\ s$ ]] || fail "the side that must pass: '${out[1]}'"
mapfile -t err <"$scratch/err"
[[ ${#err[@]} -eq 2 ]] || fail "expected 2 error lines, got: ${err[*]}"
[[ ${err[0]} == "zaruki-solve: line 2: "* ]] || fail "the first bad line: '${err[0]}'"
[[ ${err[1]} == "zaruki-solve: line 5: square e3 "* ]] || fail "the second bad line: '${err[1]}'"

# A level's move: from the opening, one of the first player's four moves. And a level that does
# not exist.
answer=$(echo "$opening X" | "$solve" --level 3)
[[ $answer =~ ^(d3|c4|f5|e6)\ [0-9.]+\ s$ ]] || fail "level 3 from the opening: '$answer'"
if "$solve" --level 7 </dev/null 2>"$scratch/err"; then fail "--level 7 was taken"; fi
grep -q "not a level: 7" "$scratch/err" || fail "--level 7: $(cat "$scratch/err")"
echo "solve_test: passed"
