#!/usr/bin/env bash
# Builds Thrummo (build/, release with debug info) and starts it; arguments
# are passed to the program.
#
# Without a DISPLAY it runs headless: on a virtual screen (Xvfb, display
# ${THRUMMO_XVFB_DISPLAY:-:99}, 1280x1024) with the openbox window manager,
# its sound going to the private PulseAudio daemon of scripts/realtime-sink.sh
# (record it with: parec -d out.monitor ...).  What this script started is
# stopped when the program ends.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)"
cd "$ROOT"
source scripts/common.sh

bash scripts/deps.sh
configure build "${RELEASE_FLAGS[@]}"
cmake --build build -j "${THRUMMO_JOBS:-$(nproc)}" --target thrummo

say() { echo "run.sh: $*" >&2; }

STARTED_PIDS=()
STARTED_SINK=0
# shellcheck disable=SC2317  # run by the traps
cleanup() {
  local i
  for ((i = ${#STARTED_PIDS[@]} - 1; i >= 0; i--)); do
    kill "${STARTED_PIDS[i]}" 2>/dev/null || true
  done
  if ((STARTED_SINK)); then bash "$ROOT/scripts/realtime-sink.sh" stop || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if [[ -z "${DISPLAY:-}" ]]; then
  display="${THRUMMO_XVFB_DISPLAY:-:99}"
  n="${display#:}"
  lock="/tmp/.X$n-lock"
  if [[ -S "/tmp/.X11-unix/X$n" ]] && [[ -s "$lock" ]] &&
    kill -0 "$(tr -dc '0-9' <"$lock")" 2>/dev/null; then
    say "using the X server already running on $display"
  else
    rm -f "$lock" "/tmp/.X11-unix/X$n"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp </dev/null >/dev/null 2>&1 &
    STARTED_PIDS+=($!)
    for ((i = 0; i < 100; i++)); do
      [[ -S "/tmp/.X11-unix/X$n" ]] && break
      kill -0 "${STARTED_PIDS[-1]}" 2>/dev/null || { say "Xvfb failed to start on $display"; exit 1; }
      sleep 0.05
    done
    [[ -S "/tmp/.X11-unix/X$n" ]] || { say "Xvfb did not open $display"; exit 1; }
  fi
  export DISPLAY="$display"
  # A window manager, so that a maximised window fills the screen.  On a
  # display that already has one, openbox just exits.
  openbox </dev/null >/dev/null 2>&1 &
  STARTED_PIDS+=($!)

  bash scripts/realtime-sink.sh status || STARTED_SINK=1
  bash scripts/realtime-sink.sh start
  eval "$(bash scripts/realtime-sink.sh env)"
  say "headless: DISPLAY=$DISPLAY, sound into the null sink \"out\" at $PULSE_SERVER"
fi

# In the background, so that a signal to this script reaches the traps at
# once; the clean-up ends the program too.
build/src/thrummo "$@" &
STARTED_PIDS+=($!)
rc=0
wait "${STARTED_PIDS[-1]}" || rc=$?
exit "$rc"
