#!/usr/bin/env bash
# zaruki-solve as a user runs it: positions on standard input, one answer a line, a bad line
# named on standard error while the others are still answered, --threads, --level and the threads
# a level searches on, and --review of games.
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
for bad in 7 0 3x x3 "" " 3" 3.0; do
  if "$solve" --level "$bad" </dev/null 2>"$scratch/err"; then fail "--level '$bad' was taken"; fi
  grep -qF "not a level: $bad" "$scratch/err" || fail "--level '$bad': $(cat "$scratch/err")"
done

# On many threads the answers are those of one; a number of threads outside 1 to 8 is refused.
sixteen="XXXXX-X-XOXXX-X-XXXXXXXOX-XXOXOO--XXXOXO--OXXOOO---OOOOO----OOOO X"
one=$(echo "$sixteen" | "$solve" | cut -d' ' -f1,2)
many=$(echo "$sixteen" | "$solve" --threads 4 | cut -d' ' -f1,2)
[[ $one == "c8 -24" && $many == "$one" ]] || fail "on one thread '$one', on four '$many'"
for bad in 0 9 2x ""; do
  if "$solve" --threads "$bad" </dev/null 2>"$scratch/err"; then fail "--threads '$bad' was taken"; fi
  grep -qF "not a number of threads: $bad" "$scratch/err" || fail "--threads '$bad': $(cat "$scratch/err")"
done

# A level's move searches on the threads --threads asks for, at the top level too, and without it
# on the cores the program may run on (under taskset, one): its threads counted while it thinks,
# the most seen in half a second.
middle="OOOOO----XXOOO--XOXXOO--XXXXXO--X--XXX------O-------O----------- X"
threads_while_thinking() {
  "$@" <<<"$middle" >/dev/null &
  local pid=$! most=0 seen
  sleep 0.3
  for _ in 1 2 3 4 5; do
    seen=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status" 2>/dev/null || echo 0)
    ((seen > most)) && most=$seen
    sleep 0.1
  done
  wait "$pid" || fail "$* exited with status $?"
  echo "$most"
}
for asked in 1 2 3; do
  seen=$(threads_while_thinking "$solve" --level 6 --threads "$asked")
  [[ $seen -eq $asked ]] || fail "--level 6 --threads $asked ran on $seen threads"
done
cpus=$(taskset -cp $$ | sed 's/.*: //')
first=${cpus%%[-,]*}
seen=$(threads_while_thinking taskset -c "$first" "$solve" --level 6)
[[ $seen -eq 1 ]] || fail "--level 6 on one core ran on $seen threads"

# A finished position is "end" in both modes: here X holds a1 and b1, O holds h8, and nobody can
# move again; the 61 empty squares go to X.
over="XX$(printf -- '-%.0s' $(seq 61))O"
answer=$(echo "$over X" | "$solve")
[[ $answer =~ ^end\ \+62\ [0-9.]+\ s$ ]] || fail "a finished position: '$answer'"
answer=$(echo "$over O" | "$solve")
[[ $answer =~ ^end\ -62\ [0-9.]+\ s$ ]] || fail "a finished position, the side behind to move: '$answer'"
answer=$(echo "$over X" | "$solve" --level 2)
[[ $answer =~ ^end\ [0-9.]+\ s$ ]] || fail "a finished position at level 2: '$answer'"

# Every square's name: for each square, a position whose only move is there (the next square
# towards the middle along the row holds O's only disc, the one after it X's), with each side to
# move. The squares run a1, b1, .., h1, a2, .., h8.
letters=abcdefgh
: >"$scratch/in"
: >"$scratch/expected"
for side in X O; do
  other=$([[ $side == X ]] && echo O || echo X)
  for ((square = 0; square < 64; square++)); do
    column=$((square % 8))
    step=$((column < 4 ? 1 : -1))
    board=$(printf -- '-%.0s' $(seq 64))
    board=${board:0:$((square + step))}$other${board:$((square + step + 1))}
    board=${board:0:$((square + 2 * step))}$side${board:$((square + 2 * step + 1))}
    echo "$board $side" >>"$scratch/in"
    echo "${letters:$column:1}$((square / 8 + 1))" >>"$scratch/expected"
  done
done
"$solve" <"$scratch/in" | cut -d' ' -f1 >"$scratch/solved"
diff "$scratch/expected" "$scratch/solved" >&2 || fail "the squares' names, exactly solved"
"$solve" --level 2 <"$scratch/in" | cut -d' ' -f1 >"$scratch/played"
diff "$scratch/expected" "$scratch/played" >&2 || fail "the squares' names at level 2"

# --review: one line a move of each transcript, bad transcripts named on standard error. The game
# is random moves to a full board, with passes on both sides near the end. Values before 22 empty
# squares are estimates, written with a ~; from there the best value is exact, and so is the value
# of every move that leaves 22 or fewer.
game=f5f6d3g5e6d7f7d6g6f4h5h6c8h4g7c4h7f8e7g8g4c2b4b5b6c3b1g3c5b2b3d2e2c6b7a2a3a4c7e1d1e3f1a7b8a5h8a6e8f2c1a8d8a1h3h2g2g1f3h1
{
  echo "F5 D6 c3"
  echo "f5d6x9"
  echo ""
  echo "$game"
  echo "f5f5"
} >"$scratch/games"
status=0
"$solve" --review <"$scratch/games" >"$scratch/out" 2>"$scratch/err" || status=$?
[[ $status -eq 1 ]] || fail "--review: exit status $status with bad transcripts among the good ones, expected 1"
mapfile -t out <"$scratch/out"
[[ ${#out[@]} -eq 63 ]] || fail "--review: expected 3 + 60 lines, got ${#out[@]}"
value='(~?)(0|[+-][1-9][0-9]?)'
for i in "${!out[@]}"; do
  line=${out[$i]}
  number=$((i < 3 ? i + 1 : i - 2))
  [[ $line =~ ^$number\ ([a-h][1-8])\ $value\ ([a-h][1-8])\ $value\ (none|inaccuracy|mistake)$ ]] ||
    fail "--review line $((i + 1)): '$line'"
  playedEstimate=${BASH_REMATCH[2]}
  played=${BASH_REMATCH[3]}
  bestEstimate=${BASH_REMATCH[5]}
  best=${BASH_REMATCH[6]}
  mark=${BASH_REMATCH[7]}
  ((best >= played)) || fail "--review: the best value below the one played: '$line'"
  if [[ ${BASH_REMATCH[1]} == "${BASH_REMATCH[4]}" ]]; then
    ((best == played)) || fail "--review: the same square with two values: '$line'"
  fi
  ((best > played)) || [[ $mark == none ]] || fail "--review: a mark on a move that lost nothing: '$line'"
  # Before move n, 61 - n squares are empty.
  empty=$((61 - number))
  if ((empty <= 22)); then want=""; else want="~"; fi
  [[ $bestEstimate == "$want" ]] || fail "--review: the best value at $empty empty squares: '$line'"
  if ((empty <= 23)); then want=""; else want="~"; fi
  [[ $playedEstimate == "$want" ]] || fail "--review: the value at $empty empty squares: '$line'"
done
[[ ${out[0]} == "1 f5 "* && ${out[2]} == "3 c3 "* ]] || fail "--review: the squares of the first game: ${out[*]:0:3}"
# The last move fills the last square: the only move there, and the final difference.
[[ ${out[62]} =~ ^60\ h1\ $value\ h1\ $value\ none$ && ${BASH_REMATCH[2]} == "${BASH_REMATCH[4]}" ]] ||
  fail "--review: the last move: '${out[62]}'"
mapfile -t err <"$scratch/err"
[[ ${#err[@]} -eq 2 ]] || fail "--review: expected 2 error lines, got: ${err[*]}"
[[ ${err[0]} == "zaruki-solve: line 2: the reading stopped at move 3: not a square" ]] || fail "--review: '${err[0]}'"
[[ ${err[1]} == "zaruki-solve: line 5: the reading stopped at move 2: not a legal move" ]] || fail "--review: '${err[1]}'"
"$solve" --help 2>&1 | grep -q -- "--review" || fail "--help does not name --review"
echo "solve_test: passed"
