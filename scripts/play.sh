#!/usr/bin/env bash
# Installs what the game needs that is missing, builds the game alone, and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

# Prints why the game's window cannot be shown here, or nothing when there is a display.
why_no_display() {
  # The window is an X window (on a Wayland desktop, XWayland provides the X display).
  if [[ -z ${DISPLAY:-} ]]; then
    echo "no X display is set (DISPLAY is empty)"
    return 0
  fi
  # A local X display (":0", ":1.0", "unix:0"): its server listens on the socket X<number>,
  # in /tmp/.X11-unix or under the same name in the abstract namespace.
  if [[ $DISPLAY =~ ^(unix)?:([0-9]+)(\.[0-9]+)?$ ]]; then
    local n=${BASH_REMATCH[2]}
    if [[ ! -S /tmp/.X11-unix/X$n ]] && ! grep -qs "@/tmp/.X11-unix/X$n\$" /proc/net/unix; then
      echo "no X server is running on display $DISPLAY"
    fi
  fi
  return 0
}

# Before anything is installed or built: there is no point without a screen for the window.
reason=$(why_no_display)
if [[ -n $reason ]]; then
  echo "Zaruki Game cannot open its window: $reason." >&2
  exit 1
fi

scripts/install-deps.sh play

scripts/build-game.sh build
exec build/zaruki
