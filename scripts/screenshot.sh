#!/usr/bin/env bash
# Takes the README's screenshots: runs the built game on an X server of its own (Xvfb), starts a
# game with 開始, plays a few moves against the computer and writes the window, with the game in
# progress, to docs/screenshot.png. With --view-aids it then turns on the two view aids with the
# keys H and L, and writes docs/view-aids.png instead. With --review it pastes a whole game (Ctrl+V),
# opens the 検討 window with F3, waits until every move is judged and writes that window to
# docs/review.png. With --play-from it goes on from there: ここから打つ (Return) at the 49th move,
# the better square the review names played with a click, the computer's answer, and both windows
# written to docs/play-from.png.
#
#   scripts/screenshot.sh [--view-aids|--review|--play-from] [path/to/zaruki]     (default: build/zaruki; nothing is built here)
#
# Needs Xvfb, xdotool, xclip and ImageMagick's import and convert (all in scripts/install-deps.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

aids=
review=
play_from=
if [[ ${1:-} == --view-aids ]]; then
  aids=yes
  shift
elif [[ ${1:-} == --review ]]; then
  review=yes
  shift
elif [[ ${1:-} == --play-from ]]; then
  review=yes
  play_from=yes
  shift
fi
game=${1:-build/zaruki}
out=docs/screenshot.png
[[ -z $aids ]] || out=docs/view-aids.png
[[ -z $review ]] || out=docs/review.png
[[ -z $play_from ]] || out=docs/play-from.png
if [[ ! -x $game ]]; then
  echo "screenshot: no game program at $game; build it first (scripts/build.sh build)" >&2
  exit 1
fi
for tool in Xvfb xdotool xclip import convert; do
  command -v "$tool" >/dev/null || { echo "screenshot: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

work=$(mktemp -d)
server=
player=
# Ends the game and the X server started here, and reaps them.
stop() {
  [[ -n $1 ]] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}
cleanup() {
  stop "$player"
  stop "$server"
  rm -rf "$work"
}
trap cleanup EXIT

# Xvfb chooses a free display and writes its number to descriptor 3 once it takes clients.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
server=$!
for _ in $(seq 100); do
  grep -q . "$work/display" 2>/dev/null && break
  sleep 0.1
done
display=$(head -n1 "$work/display")
[[ -n $display ]] || { echo "screenshot: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display

# The game as a player starts it: a Japanese-capable locale, the X platform, a runtime
# directory of its own (mktemp -d makes it private), and settings of its own, so that the view
# aids are off as on a fresh install whatever this machine's user chose.
mkdir -m 700 "$work/runtime" "$work/config"
env -u QT_QPA_PLATFORM -u LC_ALL LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" XDG_CONFIG_HOME="$work/config" "$game" &
player=$!
window=$(timeout 15 xdotool search --sync --onlyvisible --name 'ザルキＧａｍｅ' | head -n1)
[[ -n $window ]] || { echo "screenshot: the game window did not appear" >&2; exit 1; }

cell=30
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; }
press() { click $((cell * $1 + cell / 2)) $((cell * $2 + cell / 2)); }

# The colour of the turn indicator right of the board: "white" or "black".
indicator() {
  case $(import -window "$window" -crop 1x1+300+45 -depth 8 txt:- 2>/dev/null | tail -n1) in
    *"(255,255,255)"*) echo white ;;
    *"(0,0,0)"*) echo black ;;
    *) echo other ;;
  esac
}
# Waits (at most $2 tenths of a second) until the turn indicator shows colour $1.
wait_for() {
  for _ in $(seq "$2"); do
    [[ $(indicator) == "$1" ]] && return 0
    sleep 0.1
  done
  return 1
}

wait_for white 50 || { echo "screenshot: the board was not drawn" >&2; exit 1; }

if [[ -n $review ]]; then
  # A close game of 60 moves, white 31 and black 33, with its share of slips on both sides; the
  # person plays white against the computer, as the window's frames offer at the start.
  transcript=d3e3f2e2f4g1f1c3h1g4e6d2d1c4b5e7h4c5b6g3b4a5c6c1e8b3h2f5f6g6c2d7a6e1d6a4b1f7g7h8h6c7a3h3a7g5h5h7f3g8d8a2a1c8b8f8b7a8b2g2
  printf %s "$transcript" | xclip -selection clipboard -quiet &
  clipboard=$!
  sleep 0.3
  xdotool windowfocus --sync "$window"
  xdotool key ctrl+v
  sleep 0.5
  kill "$clipboard" 2>/dev/null || true
  xdotool key F3
  review_window=$(timeout 15 xdotool search --sync --onlyvisible --name '^検討$' | head -n1)
  [[ -n $review_window ]] || { echo "screenshot: the 検討 window did not appear" >&2; exit 1; }
  # Every move judged well within this.
  sleep "${REVIEW_WAIT:-15}"
  # Up from the last move to the 49th, white's worst: the small board shows what it missed.
  xdotool windowfocus --sync "$review_window"
  xdotool key --delay 30 End
  xdotool key --delay 30 --repeat 11 Up
  sleep 0.5
  mkdir -p docs
  if [[ -n $play_from ]]; then
    # ここから打つ: the game goes back to the position before f3, and the person plays a2, the
    # square that would have won, with a click; the computer answers after its pause.
    xdotool key Return
    sleep 1
    # The board's squares grow with the window, as it does with the screen's dots per inch.
    cell=$(($(xdotool getwindowgeometry --shell "$window" | sed -n 's/^WIDTH=//p') * 30 / 398))
    press 1 2
    sleep "${ANSWER_WAIT:-5}"
    # Both windows where the screen shows them, on a plain grey for the screen around them.
    eval "$(xdotool getwindowgeometry --shell "$window" | sed 's/^/game_/')"
    eval "$(xdotool getwindowgeometry --shell "$review_window" | sed 's/^/review_/')"
    left=$((game_X < review_X ? game_X : review_X))
    top=$((game_Y < review_Y ? game_Y : review_Y))
    right=$((game_X + game_WIDTH > review_X + review_WIDTH ? game_X + game_WIDTH : review_X + review_WIDTH))
    bottom=$((game_Y + game_HEIGHT > review_Y + review_HEIGHT ? game_Y + game_HEIGHT : review_Y + review_HEIGHT))
    import -window "$window" "png:$work/game.png"
    import -window "$review_window" "png:$work/review.png"
    convert -size "$((right - left))x$((bottom - top))" xc:'#c8c8c8' \
      "$work/game.png" -geometry "+$((game_X - left))+$((game_Y - top))" -composite \
      "$work/review.png" -geometry "+$((review_X - left))+$((review_Y - top))" -composite -strip "png:$out"
  else
    import -window "$review_window" -strip "png:$out"
  fi
  echo "screenshot: wrote $out"
  exit 0
fi
click $((285 + 48)) $((255 + 12)) # 開始
# The person plays white; after each move the computer (black) thinks for two seconds and
# answers, and the indicator returns to white.
for move in "6 5" "3 5" "6 3" "3 4"; do
  press "${move% *}" "${move#* }"
  wait_for black 30 || { echo "screenshot: the move at ($move) was not taken" >&2; exit 1; }
  wait_for white 100 || { echo "screenshot: the computer did not answer the move at ($move)" >&2; exit 1; }
done

if [[ -n $aids ]]; then
  # The keys go to the window that has the keyboard focus.
  xdotool windowfocus --sync "$window"
  xdotool key h l
  sleep 0.5
fi

mkdir -p docs
import -window "$window" -strip "png:$out"
echo "screenshot: wrote $out"
