#!/usr/bin/env bash
# Starts a private PulseAudio server with one null sink, then runs the live sound check (which
# plays the show through SDL into that sink and records its monitor) in the folder holding the
# show's data. Usage: live_sound.sh PATH/TO/live_sound_check DATA_PARENT
# Exit 77 (skipped) when no sound server can be started here.
set -u
check=$1
showdir=$2
for tool in pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || { echo "skipping: $tool is not installed"; exit 77; }
done
workdir=$(mktemp -d)
# Everything the server reads or writes stays in the temporary folder: no user's own server,
# configuration or cookie is touched, and any number of these tests can run side by side.
mkdir -p "$workdir/runtime" "$workdir/config"
chmod 700 "$workdir/runtime"
export HOME=$workdir XDG_RUNTIME_DIR=$workdir/runtime XDG_CONFIG_HOME=$workdir/config
socket=$workdir/native
# The sink runs at the music's own rate and format, so nothing is resampled on the way. No CPU
# limit and no real-time threads: the machine may be busy, and it is shared.
pulseaudio -n --daemonize=no --use-pid-file=no --exit-idle-time=-1 --no-cpu-limit --realtime=no \
  --disable-shm=yes -F /dev/null \
  -L "module-null-sink sink_name=velturna rate=44100 format=s16le channels=2" \
  -L "module-native-protocol-unix socket=$socket auth-anonymous=1" >"$workdir/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null; rm -rf "$workdir"' EXIT
export PULSE_SERVER=unix:$socket
for _ in $(seq 150); do
  pactl info >/dev/null 2>&1 && break
  kill -0 $server 2>/dev/null || break
  sleep 0.1
done
if ! pactl info >/dev/null 2>&1; then
  echo "skipping: no PulseAudio server could be started here ($(grep -m1 '^E:' "$workdir/server.log"))"
  exit 77
fi
cd "$showdir"
# Exit code 2: the server dropped out too early to measure (a busy machine); try again.
for attempt in 1 2 3; do
  SDL_AUDIODRIVER=pulseaudio SDL_VIDEODRIVER=offscreen "$check"
  code=$?
  [ $code -eq 2 ] || exit $code
done
exit 1
