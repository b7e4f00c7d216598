#!/usr/bin/env bash
# Measures the game side by side with the floor: a bare Qt Widgets window of the same size that
# shows one label (tools/floor_window.cpp), the least any Qt Widgets program with a window costs.
# Both run under one private Xvfb, in turns, several times each; the table shows medians. The floor
# runs a second time with its label in the game's Japanese texts, as a reference column.
#
#   scripts/measure.sh [BUILD_DIR] [RUNS]      (defaults: build, 7)
#
# Figures, for each program:
#   start-up   from the fork until the top-level window is mapped and painted: tools/window_probe
#              watches the window with the X DAMAGE extension and reads it back at each report;
#              the first time it is no longer one plain colour is the first frame
#   start-up CPU the CPU time the program had used by then, all threads: less stretched than the
#              time on the clock when other work shares the machine, though not immune to it
#   memory     peak resident set (VmHWM in /proc/PID/status) at the end of the run, after the
#              window has been shown and the computer has played a move
#   pause CPU  CPU time of all the program's threads (the sum of /proc/PID/task/*/schedstat, in
#              nanoseconds, finer than the 10 ms ticks of /proc/PID/stat) over 1.6 s in the
#              middle of the computer's two-second pause: "Computer" is chosen to move first and
#              開始 pressed with real X input. The floor gets the same clicks and stays idle.
#   idle CPU   the same over 5 s of the freshly shown window
# At the end the core's benchmarks run (medians of 5 repetitions), when the build has them.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-7}
idle_seconds=5
pause_seconds=1.6

for tool in Xvfb xdotool import; do
  command -v "$tool" >/dev/null || { echo "measure: $tool is missing; run scripts/install-deps.sh" >&2; exit 1; }
done

[[ -f $build/CMakeCache.txt ]] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
# A build configured for the game alone (scripts/play.sh) gets the measuring tools added.
grep -q '^ZARUKI_TOOLS:BOOL=OFF' "$build/CMakeCache.txt" && cmake -S . -B "$build" -DZARUKI_TOOLS=ON >/dev/null
targets=(zaruki floor_window window_probe)
grep -q '^ZARUKI_BENCH:BOOL=ON' "$build/CMakeCache.txt" && targets+=(core_bench)
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}" >/dev/null
game=$build/zaruki
floor=$build/tools/floor_window
probe=$build/tools/window_probe

work=$(mktemp -d)
xvfb_pid=
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A private display and runtime folder; a black root, so an unpainted window is one colour.
mkdir -m 0700 "$work/runtime"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -br -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
[[ -s $work/display ]] || { echo "measure: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY
export XDG_RUNTIME_DIR=$work/runtime LANG=C.UTF-8 LC_ALL=C.UTF-8 QT_QPA_PLATFORM=xcb
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS QT_AUTO_SCREEN_SCALE_FACTOR WAYLAND_DISPLAY

now_ns() { date +%s%N; }

# CPU time of every thread of the process, in nanoseconds.
cpu_ns() {
  local total=0 run _
  for f in /proc/"$1"/task/*/schedstat; do
    read -r run _ <"$f" 2>/dev/null || continue
    total=$((total + run))
  done
  echo "$total"
}

# Percent of one core used by process $1 over the next $2 seconds.
cpu_percent() {
  local c0 t0 c1 t1
  c0=$(cpu_ns "$1")
  t0=$(now_ns)
  sleep "$2"
  c1=$(cpu_ns "$1")
  t1=$(now_ns)
  awk -v c=$((c1 - c0)) -v t=$((t1 - t0)) 'BEGIN { printf "%.3f", 100 * c / t }'
}

end_process() {
  kill "$1" 2>/dev/null || true
  for _ in $(seq 100); do
    [[ -d /proc/$1 && $(awk '/^State:/ { print $2 }' /proc/"$1"/status 2>/dev/null) != Z ]] || return 0
    sleep 0.02
  done
  kill -KILL "$1" 2>/dev/null || true
}

# One run of one program: prints "startup_ms startup_cpu_ms peak_kib pause_percent idle_percent".
measure_one() {
  local name=$1 line pid win startup scpu idle pause before after hwm
  shift
  line=$("$probe" "$@")
  startup=$(sed -n 's/.*startup_ms=\([0-9.]*\).*/\1/p' <<<"$line")
  scpu=$(sed -n 's/.*cpu_ms=\([0-9.]*\).*/\1/p' <<<"$line")
  pid=$(sed -n 's/.*pid=\([0-9]*\).*/\1/p' <<<"$line")
  win=$(sed -n 's/.*window=\([0-9]*\).*/\1/p' <<<"$line")
  started+=("$pid")
  sleep 0.5
  idle=$(cpu_percent "$pid" "$idle_seconds")
  before=$(import -window "$win" rgb:- 2>/dev/null | md5sum)
  # Option2 ("Computer" in the first player's frame), then 開始.
  xdotool mousemove --window "$win" 313 146 click 1
  sleep 0.2
  xdotool mousemove --window "$win" 333 267 click 1
  # Leave 開始's own work (the new board, the notice) out: measure the wait alone.
  sleep 0.2
  pause=$(cpu_percent "$pid" "$pause_seconds")
  sleep 0.8
  after=$(import -window "$win" rgb:- 2>/dev/null | md5sum)
  if [[ $name == game && $before == "$after" ]]; then
    echo "measure: the game's window did not change after 開始; the computer's pause was not measured" >&2
  fi
  hwm=$(awk '/^VmHWM:/ { print $2 }' /proc/"$pid"/status)
  end_process "$pid"
  started=()
  echo "$startup $scpu $hwm $pause $idle"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%s", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The floor's label once more, in the game's Japanese texts: a reference that shows what any
# window costs that shows Japanese at all (font fallback, CJK glyphs), apart from the game's own.
japanese="ザルキＧａｍｅ 先手 後手 開始 終了 白: 2 黒: 2"
run_program() {
  case $1 in
    game) measure_one game "$game" ;;
    floor) measure_one floor "$floor" ;;
    floor-ja) measure_one floor-ja "$floor" --label "$japanese" ;;
  esac
}
programs=(game floor floor-ja)

# A first start of each fills the font caches; it is not counted.
for which in "${programs[@]}"; do run_program "$which" >/dev/null; done

declare -A figures
echo "| run | program | start-up (ms) | start-up CPU (ms) | VmHWM (KiB) | pause CPU (%) | idle CPU (%) |"
echo "| --- | --- | ---: | ---: | ---: | ---: | ---: |"
for ((r = 1; r <= runs; r++)); do
  # Rotate which goes first, so a drift in the machine's load touches all alike.
  shift_by=$(((r - 1) % ${#programs[@]}))
  order=("${programs[@]:shift_by}" "${programs[@]:0:shift_by}")
  for which in "${order[@]}"; do
    run_program "$which" >"$work/result"
    read -r s c m p i <"$work/result"
    figures[$which,start]+=" $s" figures[$which,cpu]+=" $c" figures[$which,mem]+=" $m"
    figures[$which,pause]+=" $p" figures[$which,idle]+=" $i"
    echo "| $r | $which | $s | $c | $m | $p | $i |"
  done
done

# shellcheck disable=SC2086  # the figures are space-separated numbers
med() { median ${figures[$1,$2]}; }

row() {  # label figure scale kind
  awk -v label="$1" -v g="$(med game "$2")" -v f="$(med floor "$2")" -v j="$(med floor-ja "$2")" \
    -v scale="$3" -v kind="$4" 'BEGIN {
    g /= scale; f /= scale; j /= scale
    if (kind == "ratio") {
      printf "| %s | %.1f | %.1f | %.2f | ≤ 1.15 × floor | %s | %.1f | %.2f |\n", label, g, f, g / f,
        (g / f <= 1.15) ? "met" : "**above**", j, g / j
    } else {
      printf "| %s | %.2f | %.2f | | < 1 %% of a core | %s | %.2f | |\n", label, g, f, (g < 1) ? "met" : "**above**", j
    }
  }'
}

echo
echo "Medians of $runs runs each ($(nproc) cores, $(uname -m)):"
echo
echo "| | game | floor | game ÷ floor | goal | | floor, Japanese label | game ÷ that |"
echo "| --- | ---: | ---: | ---: | --- | --- | ---: | ---: |"
row "start-up until painted (ms)" start 1 ratio
row "CPU time used until painted (ms)" cpu 1 ratio
row "peak resident memory, VmHWM (MiB)" mem 1024 ratio
row "CPU during the computer's pause (% of a core)" pause 1 cpu
row "CPU while idle, ${idle_seconds} s (% of a core)" idle 1 cpu

if [[ -x $build/bench/core_bench ]]; then
  echo
  echo "Benchmarks of the core:"
  echo
  "$build/bench/core_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
fi
