#!/usr/bin/env bash
# Measures a first game on a fresh Debian 12: how long `bash scripts/play.sh` takes, on a machine
# where nothing is installed yet, from the command's start until the game's window is on the
# screen. A measuring tool, not part of the test suite; run it as root on a Debian machine.
#
#   scripts/measure-first-play.sh [COMMIT] [RUNS]      (defaults: HEAD, 3)
#
# The fresh machine is a Debian 12 (bookworm) root made with `debootstrap --variant=minbase`, with
# the package sources debootstrap writes. It is made once and kept in the work folder
# (ZARUKI_FIRST_PLAY_DIR, default /var/tmp/zaruki-first-play) for later runs; each run works in a
# copy of it, so nothing is ever preinstalled, and removes the copy afterwards. Into the copy goes
# a clone of this repository at COMMIT; there, in a mount namespace of its own (/proc, /sys, /dev
# and the X socket folder mounted into the root, all gone when the namespace ends), the run starts
#
#   cd ~/zaruki && bash scripts/play.sh
#
# as root with a plain environment (PATH, HOME, LANG=C.UTF-8 and DISPLAY only). The display is an
# Xvfb on this machine, which the root reaches through the bind-mounted socket folder. From here
# xdotool looks for the game's window every 0.2 s; once it is visible the game is ended and the
# time printed, with its split: "install" runs until the last line of output before the build's
# first progress line ("[ 10%] Building ..."), "build" from there until the window shows (the
# build's configuring, compiling, linking and the game's start). Package downloads come from
# Debian's archive, so the figures include the network's speed. Each run's line also shows the
# machine's load average (1 minute) before and after it: other work on the machine slows the
# install and the build alike.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD

commit=${1:-HEAD}
runs=${2:-3}
work=${ZARUKI_FIRST_PLAY_DIR:-/var/tmp/zaruki-first-play}
title='ザルキＧａｍｅ'
limit_seconds=1800

say() { echo "measure-first-play: $*"; }
fail() {
  echo "measure-first-play: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || fail "run this as root: it makes a Debian root with debootstrap and mounts into it"
[[ $runs =~ ^[1-9][0-9]*$ ]] || fail "RUNS must be a positive number, not '$runs'"
sha=$(git rev-parse --verify --quiet "$commit^{commit}") || fail "no commit '$commit' in this repository"
for tool in Xvfb xdotool unshare chroot; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/install-deps.sh"
done
if ! command -v debootstrap >/dev/null; then
  say "debootstrap is missing; installing it on this machine with apt-get"
  DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
fi

mkdir -p "$work"
pristine=$work/bookworm
run_root=$work/run
xvfb_pid=
stamp_pid=

# Every process whose root is the run's copy: the play command and whatever it started.
processes_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/root" 2>/dev/null) == "$run_root" ]] && echo "${p#/proc/}"
  done
  return 0
}

end_run() {
  local pids _
  for _ in $(seq 50); do
    pids=$(processes_in_root)
    [[ -n $pids ]] || break
    # shellcheck disable=SC2086  # a list of process ids
    kill $pids 2>/dev/null || true
    sleep 0.1
  done
  pids=$(processes_in_root)
  # shellcheck disable=SC2086
  [[ -z $pids ]] || kill -KILL $pids 2>/dev/null || true
  if [[ -n $stamp_pid ]]; then
    wait "$stamp_pid" 2>/dev/null || true
    stamp_pid=
  fi
  # The mounts lived in the run's own namespace and ended with it; make sure before removing.
  if awk -v r="$run_root" '$5 == r || index($5, r "/") == 1 { found = 1 } END { exit !found }' /proc/self/mountinfo; then
    fail "something is still mounted under $run_root; not removing it"
  fi
  rm -rf "$run_root"
}

cleanup() {
  end_run
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -f "$work/display" "$work/output"
}
trap cleanup EXIT

# A left-over copy from an interrupted run goes first.
end_run

if [[ ! -f $pristine/.complete ]]; then
  say "making a fresh Debian 12 root with debootstrap in $pristine (once; later runs reuse it)"
  rm -rf "$pristine"
  start=$EPOCHREALTIME
  debootstrap --variant=minbase bookworm "$pristine" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed; see $work/debootstrap.log"
  # A freshly installed system keeps no downloaded packages.
  rm -f "$pristine"/var/cache/apt/archives/*.deb
  touch "$pristine/.complete"
  say "made in $(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }') s"
fi

# One X server on this machine for all the runs; the root reaches it through its socket folder.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do
  [[ -s $work/display ]] && break
  sleep 0.05
done
[[ -s $work/display ]] || fail "Xvfb did not start"
display=:$(head -n1 "$work/display")

# Prefixes each line read with the time it arrived, in seconds.
stamp() {
  local line
  while IFS= read -r line; do printf '%s %s\n' "$EPOCHREALTIME" "$line"; done
}

# One run: sets figures to "total install build", in seconds, or fails.
measure_one() {
  local log=$1 start found window_at window
  cp -a "$pristine" "$run_root"
  cp /etc/resolv.conf "$run_root/etc/resolv.conf"
  git clone -q --no-hardlinks "$repo" "$run_root/root/zaruki"
  git -C "$run_root/root/zaruki" checkout -q --detach "$sha"
  mkdir -p "$run_root/tmp/.X11-unix"
  rm -f "$work/output"
  mkfifo "$work/output"
  stamp <"$work/output" >"$log" &
  stamp_pid=$!
  start=$EPOCHREALTIME
  # shellcheck disable=SC2016  # expanded by the inner shells
  unshare --mount --propagation private -- bash -c '
    set -e
    root=$1
    shift
    mount -t proc proc "$root/proc"
    mount -t sysfs -o ro sysfs "$root/sys"
    mount --rbind /dev "$root/dev"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    exec chroot "$root" "$@"' _ "$run_root" \
    /usr/bin/env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DISPLAY="$display" /bin/bash -c 'cd ~/zaruki && exec bash scripts/play.sh' \
    >"$work/output" 2>&1 </dev/null &
  found=
  while kill -0 "$stamp_pid" 2>/dev/null; do
    if window=$(DISPLAY=$display LANG=C.UTF-8 xdotool search --onlyvisible --name "$title" 2>/dev/null) &&
      [[ -n $window ]]; then
      window_at=$EPOCHREALTIME
      found=yes
      break
    fi
    ((EPOCHSECONDS - ${start%.*} < limit_seconds)) || break
    sleep 0.2
  done
  end_run
  [[ -n $found ]] || {
    echo "measure-first-play: the game's window did not appear; the play command's output:" >&2
    cut -d' ' -f2- "$log" | tail -n 30 >&2
    return 1
  }
  # The split: the last line before the build's first progress line ends the install.
  figures=$(awk -v start="$start" -v shown="$window_at" '
    /^[0-9.]+ \[ *[0-9]+%\]/ && !built { built = 1; install_end = (last ? last : start) }
    { last = $1 }
    END {
      if (!built) install_end = start
      printf "%.1f %.1f %.1f\n", shown - start, install_end - start, shown - install_end
    }' "$log")
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

say "commit $(git log -1 --format='%h %s' "$sha")"
say "$runs run(s), $(nproc) cores, display $display; logs in $work"
totals=()
installs=()
builds=()
for ((r = 1; r <= runs; r++)); do
  log=$work/run-${sha:0:7}-$r.log
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  measure_one "$log"
  read -r total install build <<<"$figures"
  totals+=("$total")
  installs+=("$install")
  builds+=("$build")
  say "run $r: window after $total s (install $install s, build and start $build s;" \
    "load average $load_before before, $(cut -d' ' -f1 /proc/loadavg) after)"
done
echo
echo "| commit | runs | window shown (s) | install (s) | build and start (s) |"
echo "| --- | ---: | ---: | ---: | ---: |"
echo "| ${sha:0:7} | $runs | $(median "${totals[@]}") | $(median "${installs[@]}") | $(median "${builds[@]}") |"
echo
say "medians; the fresh root stays in $pristine for later runs (remove it with rm -rf when done)"
