#!/usr/bin/env bash
# A private PulseAudio daemon whose null sinks are clocked in real time, for
# the real-time tests and for running the program on a machine without a
# sound card.
#
#   realtime-sink.sh start   start it (does nothing if it already runs)
#   realtime-sink.sh stop    stop it and its silence streams
#   realtime-sink.sh env     print the export lines that point clients at it
#   realtime-sink.sh status  exit 0 if it runs and answers, 1 if not
#   realtime-sink.sh check   play a tone into "out", record "out.monitor",
#                            fail if the recording is silent (needs sox)
#
# Sinks: "out" (48000 Hz, stereo, s16le; what the program plays, default sink)
# and "feed" (22050 Hz, mono, s16le) whose monitor is remapped as the source
# "mic" (what the program captures, default source).  Everything lives in
# ${THRUMMO_SINK_DIR:-${TMPDIR:-/tmp}/thrummo-sink}: the socket "native", the
# daemon's runtime and state folders, its log and the pid files.
set -euo pipefail

DIR="$(realpath -m "${THRUMMO_SINK_DIR:-${TMPDIR:-/tmp}/thrummo-sink}")"
SOCKET="$DIR/native"
RUNTIME="$DIR/runtime"
STATE="$DIR/state"
LOG="$DIR/daemon.log"

export PULSE_SERVER="unix:$SOCKET"
export PULSE_RUNTIME_PATH="$RUNTIME"
export PULSE_STATE_PATH="$STATE"
export PULSE_COOKIE="$STATE/cookie"
# Clients started here never start a daemon of their own.
export PULSE_CLIENTCONFIG="$DIR/client.conf"

say() { echo "realtime-sink: $*" >&2; }

# A unix socket path holds at most 107 bytes.
if ((${#SOCKET} > 100)); then
  say "socket path too long (${#SOCKET} bytes): $SOCKET; set THRUMMO_SINK_DIR to a shorter folder"
  exit 1
fi

# A live process (not a zombie waiting for init to reap it), optionally
# checked to be the named command, so that a stale pid file never leads to
# another process.
pid_alive() {
  local pid=${1:-} comm=${2:-} stat
  [[ -n "$pid" ]] && kill -0 "$pid" 2>/dev/null || return 1
  stat="$(cat "/proc/$pid/stat" 2>/dev/null)" || return 1
  [[ "${stat##*) }" != Z* ]] || return 1
  [[ -z "$comm" || "$(cat "/proc/$pid/comm" 2>/dev/null)" == "$comm" ]]
}
read_pid() { if [[ -s "$1" ]]; then tr -dc '0-9' <"$1"; fi; }
daemon_pid() { read_pid "$RUNTIME/pid"; }
answers() { timeout 5 pactl info >/dev/null 2>&1; }

# One low-latency stream of silence per sink: an idle null sink runs with
# about 2 s latency and would start the first real stream late.
start_silence() {
  local sink=$1 rate=$2 channels=$3 pidfile="$DIR/silence-$1.pid" pid
  pid="$(read_pid "$pidfile")"
  if pid_alive "$pid" pacat; then return 0; fi
  setsid pacat -p -d "$sink" --latency-msec=20 --format=s16le --rate="$rate" \
    --channels="$channels" --raw --client-name="thrummo-silence-$sink" \
    --stream-name=silence /dev/zero </dev/null >>"$DIR/silence-$sink.log" 2>&1 &
  echo $! >"$pidfile"
}

stop_pidfile() {
  local pidfile=$1 comm=$2 pid i
  pid="$(read_pid "$pidfile")"
  if pid_alive "$pid" "$comm"; then
    kill "$pid" 2>/dev/null || true
    for ((i = 0; i < 50; i++)); do
      pid_alive "$pid" || break
      sleep 0.05
    done
    if pid_alive "$pid"; then kill -KILL "$pid" 2>/dev/null || true; fi
  fi
  rm -f "$pidfile"
}

silence_running() {
  local s
  for s in out feed; do
    pid_alive "$(read_pid "$DIR/silence-$s.pid")" pacat || return 1
  done
}

wait_for_silence_streams() {
  local i n
  for ((i = 0; i < 100; i++)); do
    n="$(pactl list short sink-inputs 2>/dev/null | wc -l)"
    ((n >= 2)) && return 0
    silence_running || break
    sleep 0.05
  done
  say "the silence streams did not start; see $DIR/silence-*.log"
  return 1
}

# Right after the daemon starts, its sinks still hold the 2 s that an idle
# null sink buffers; wait until they play with low latency.
wait_for_low_latency() {
  local i
  for ((i = 0; i < 100; i++)); do
    pactl list sinks 2>/dev/null | awk '
      $1 == "Latency:" { n++; if ($2 + 0 > 50000) high = 1 }
      END { exit !(n >= 2 && !high) }' && return 0
    sleep 0.1
  done
  say "the sinks did not reach low latency:"
  pactl list sinks 2>/dev/null | grep -E 'Name:|Latency:' >&2 || true
  return 1
}

cmd_start() {
  if pid_alive "$(daemon_pid)" pulseaudio && answers; then
    start_silence out 48000 2
    start_silence feed 22050 1
    wait_for_silence_streams
    wait_for_low_latency
    say "running at $PULSE_SERVER"
    return 0
  fi
  cmd_stop_quiet

  mkdir -p "$DIR" "$RUNTIME" "$STATE"
  chmod 700 "$DIR" "$RUNTIME" "$STATE"
  rm -f "$SOCKET" "$RUNTIME/pid" "$LOG"
  printf 'autospawn = no\n' >"$PULSE_CLIENTCONFIG"
  cat >"$DIR/sink.pa" <<EOF
load-module module-native-protocol-unix auth-anonymous=1 auth-cookie-enabled=0 socket=$SOCKET
load-module module-null-sink sink_name=out rate=48000 channels=2 format=s16le
load-module module-null-sink sink_name=feed rate=22050 channels=1 format=s16le
load-module module-remap-source source_name=mic master=feed.monitor
set-default-sink out
set-default-source mic
EOF

  # pulseaudio run as root only warns that it is not meant to ("unless
  # --system is specified"); a per-user instance with --system=no works.  Its
  # HOME is the state folder, so no user's configuration (nor a home owned by
  # someone else, as under sudo) comes into play.  Without a display and a
  # session bus it starts no dbus-daemon either.
  (
    cd "$DIR"
    exec env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR \
      -u XDG_CONFIG_HOME HOME="$STATE" \
      pulseaudio --system=no -n -F "$DIR/sink.pa" --exit-idle-time=-1 \
      --daemonize=yes --use-pid-file=yes --log-target="file:$LOG" </dev/null
  ) || {
    say "pulseaudio failed to start; its log:"
    cat "$LOG" >&2 2>/dev/null || true
    return 1
  }

  local i
  for ((i = 0; i < 100; i++)); do
    answers && break
    sleep 0.1
  done
  if ! answers; then
    say "pactl info does not answer at $PULSE_SERVER; the daemon's log:"
    cat "$LOG" >&2 2>/dev/null || true
    cmd_stop_quiet
    return 1
  fi
  start_silence out 48000 2
  start_silence feed 22050 1
  wait_for_silence_streams || { cmd_stop_quiet; return 1; }
  wait_for_low_latency || { cmd_stop_quiet; return 1; }
  say "started (pid $(daemon_pid)) at $PULSE_SERVER"
}

cmd_stop_quiet() {
  stop_pidfile "$DIR/silence-out.pid" pacat
  stop_pidfile "$DIR/silence-feed.pid" pacat
  stop_pidfile "$RUNTIME/pid" pulseaudio
  rm -f "$SOCKET"
}

cmd_stop() {
  local pid
  pid="$(daemon_pid)"
  cmd_stop_quiet
  if [[ -n "$pid" ]]; then say "stopped (pid $pid)"; fi
}

cmd_check() {
  answers || { say "not running"; return 1; }
  local tmp rms
  tmp="$(mktemp -d)"
  sox -n -r 48000 -c 2 -b 16 -e signed-integer "$tmp/tone.raw" synth 0.5 sine 440 vol 0.5
  parec -d out.monitor --format=s16le --rate=48000 --channels=2 --raw --latency-msec=10 \
    "$tmp/rec.raw" &
  local rec=$!
  sleep 0.2
  pacat -p -d out --format=s16le --rate=48000 --channels=2 --raw --latency-msec=20 "$tmp/tone.raw"
  sleep 0.3
  kill "$rec" 2>/dev/null || true
  wait "$rec" 2>/dev/null || true
  rms="$(sox -t raw -r 48000 -c 2 -b 16 -e signed-integer "$tmp/rec.raw" -n stat 2>&1 |
    awk '/^RMS +amplitude/ {print $3}')"
  local bytes
  bytes="$(stat -c %s "$tmp/rec.raw" 2>/dev/null || echo 0)"
  rm -rf "$tmp"
  say "recorded $bytes bytes from out.monitor, RMS amplitude ${rms:-none}"
  awk -v r="${rms:-0}" 'BEGIN { exit !(r > 0.1) }' || { say "the recording is silent"; return 1; }
}

case "${1:-}" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  env)
    echo "export PULSE_SERVER=$PULSE_SERVER"
    # Without a cookie path a client writes one into ~/.config/pulse.
    echo "export PULSE_COOKIE=$PULSE_COOKIE"
    ;;
  status) pid_alive "$(daemon_pid)" pulseaudio && answers ;;
  check) cmd_check ;;
  *)
    echo "usage: $0 start|stop|env|status|check" >&2
    exit 2
    ;;
esac
