#!/usr/bin/env bash
# Installs every Debian package that building, playing and testing the game needs.
# Does nothing when they are all present.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make pkg-config qt6-base-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  # the window's accessibility switched on without a screen reader, in the offscreen tests
  qt6-base-private-dev
  # the real window under a virtual display, real input, screenshots and the X clipboard
  xvfb xauth xdotool imagemagick x11-utils xclip
  # a window manager, to check where the window opens when it is framed
  openbox
  # the accessibility bus and a screen reader's view of the window, in the keyboard game test
  at-spi2-core dbus python3-pyatspi
  # the interface font: a Japanese Gothic with kana and full-width letters
  fonts-ipafont-gothic
  # validating the installed desktop entry, icon and AppStream metadata
  desktop-file-utils appstream libxml2-utils
  # Xlib: the start-up probe of scripts/measure.sh (with the DAMAGE extension), pixels read in tests
  libx11-dev libxdamage-dev
)

missing=()
for p in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ $status == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
as_root=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Run this as root, or install sudo, to install: ${missing[*]}" >&2; exit 1; }
  as_root=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
