#!/usr/bin/env bash
# Installs the Debian 12 packages that building, testing and running Thrummo
# need.  Quick when everything is there: apt is used only for what is missing.
set -euo pipefail

PACKAGES=(
  # build
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev
  libsndfile1-dev portaudio19-dev libasound2-dev libpulse-dev
  libgtest-dev libgmock-dev
  # key codes by the key: the X server's keymap read with libxkbcommon; the
  # layouts the tests build keymaps from, and setxkbmap to give a test's own
  # X server a layout
  libxkbcommon-x11-dev xkb-data x11-xkb-utils
  # the fuzz target: clang and its libFuzzer, ASan and UBSan runtimes
  clang libclang-rt-14-dev
  # the real-time sink (a private PulseAudio daemon) and ALSA's route to it
  pulseaudio pulseaudio-utils libasound2-plugins
  # the sink's self-check: a test tone and its level
  sox
  # the fonts the windows are laid out for: DejaVu Sans, and Liberation Sans
  # and Mono, which have the metrics of Arial and Courier New and which
  # fontconfig shows for those names
  fonts-dejavu-core fonts-liberation2
  # running the program without a screen
  xvfb xauth openbox
)

# One dpkg-query for all: "name status" for each package dpkg knows.
declare -A installed=()
while read -r name status; do
  [[ "$status" == ii ]] && installed[${name%%:*}]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [[ -n "${installed[$p]:-}" ]] || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

echo "deps: installing ${missing[*]}" >&2
if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "deps: missing packages (${missing[*]}); run as root or install sudo" >&2
  exit 1
fi

"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q -o DPkg::Lock::Timeout=300
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 \
  -o Dpkg::Options::=--force-confdef -o Dpkg::Options::=--force-confold "${missing[@]}"
