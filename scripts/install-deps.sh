#!/usr/bin/env bash
# Installs the Debian packages that the game needs. Does nothing when they are all present.
#
#   scripts/install-deps.sh          everything: playing, testing, benchmarks and measuring
#   scripts/install-deps.sh play     only what building the game and showing its window need
set -euo pipefail

# Building the game and showing its window. The Qt development package brings the Qt libraries
# and the X platform plugin that the window runs on.
PLAY_PACKAGES=(
  # build
  cmake g++ make qt6-base-dev
  # the interface font: a Japanese Gothic with kana and full-width letters
  fonts-ipafont-gothic
)

# What the tests, the benchmarks and the measuring scripts add.
TEST_PACKAGES=(
  # finding the X libraries for the start-up probe
  pkg-config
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
  # the desktop's own screen reader speaking the game, with its speech server and a voice
  orca speech-dispatcher espeak-ng speech-dispatcher-espeak-ng
  # validating the installed desktop entry, icon and AppStream metadata
  desktop-file-utils appstream libxml2-utils
  # Xlib: the start-up probe of scripts/measure.sh (with the DAMAGE extension), pixels read in tests
  libx11-dev libxdamage-dev
)

case ${1:-all} in
  play) PACKAGES=("${PLAY_PACKAGES[@]}") ;;
  all) PACKAGES=("${PLAY_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
  *)
    echo "usage: scripts/install-deps.sh [play]" >&2
    exit 2
    ;;
esac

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
