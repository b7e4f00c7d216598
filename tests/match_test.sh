#!/usr/bin/env bash
# zaruki-match as a maintainer runs it: another program on pipes, several games at once, and the
# openings judged close to even.
#
#   match_test.sh ZARUKI_MATCH ZARUKI_PIPE
set -euo pipefail
match=$1
pipe=$2

fail() {
  echo "match_test: $*" >&2
  exit 1
}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Seven games at once against programs on pipes: every game is counted and the match ends, each
# program seeing the end of its input (a program started later must not hold another's pipe open).
timeout 60 "$match" 3 "run:$pipe 2" --openings 14 --time 0.02 --jobs 7 >"$scratch/pipes.out" 2>&1 ||
  fail "the match against programs on pipes did not end: $(tail -3 "$scratch/pipes.out")"
grep -q "28 games" "$scratch/pipes.out" || fail "not every game counted: $(tail -3 "$scratch/pipes.out")"

# Openings close to even: as many as asked, drawn from more, and not the plain openings.
"$match" 2 1 --openings 3 --even 2 >"$scratch/even.out" 2>&1 || fail "--even failed: $(tail -3 "$scratch/even.out")"
"$match" 2 1 --openings 3 >"$scratch/plain.out" 2>&1 || fail "the plain match failed: $(tail -3 "$scratch/plain.out")"
drawn=$(sed -n 's/^3 openings within 2 discs of even, of \([0-9]*\) drawn$/\1/p' "$scratch/even.out")
[[ -n $drawn && $drawn -ge 3 ]] || fail "no count of the openings drawn: $(head -1 "$scratch/even.out")"
grep -q "6 games" "$scratch/even.out" || fail "not two games an opening: $(tail -3 "$scratch/even.out")"
if [[ $drawn -gt 3 ]]; then
  cmp -s <(grep '^game' "$scratch/even.out" | sort) <(grep '^game' "$scratch/plain.out" | sort) &&
    fail "openings left out, yet the same games were played"
fi
"$match" 2 1 --openings 3 --even 0 >/dev/null 2>&1 && fail "--even 0 taken"
echo "match_test: passed"
