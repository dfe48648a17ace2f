#!/usr/bin/env bash
# The X server ends under the player: once while the show loads (a window), once three seconds
# into the show (full screen). Each time the player must end promptly with exit code 1 and one
# line saying the display was lost, and nothing from Xlib. Then once more with stderr going into
# a pipe nobody reads: the line cannot be written, and the player still ends with 1 within 5 s.
# Usage: display_loss.sh PATH/TO/velturna DATA_PARENT
set -u
player=$1
showdir=$2
for tool in Xvfb xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipping: $tool is not installed"; exit 77; }
done
workdir=$(mktemp -d)
xvfb=""
pid=""
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; [ -n "$xvfb" ] && kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
. "$(dirname "$0")/xvfb_server.sh"
cd "$showdir"

start_server() { start_xvfb "$workdir" 800x600x24; }

# Waits (generously: the sanitizer build on a busy machine starts slowly) for the shown window,
# not the hidden one the player may make first to try the GL device.
wait_for_window() {
  for _ in $(seq 1200); do
    window=$(xdotool search --onlyvisible --name '^ v e l t u r n a$' 2>/dev/null | head -1)
    [ -n "$window" ] && return 0
    kill -0 $pid 2>/dev/null || break
    sleep 0.1
  done
  echo "no window appeared on $DISPLAY"
  cat "$workdir/stderr"
  exit 1
}

# The show is running once the window shows a picture (tick 600 is no dark frame).
wait_for_picture() {
  for _ in $(seq 300); do
    mean=$(import -window "$window" miff:- 2>/dev/null | convert - -format '%[fx:mean]' info: 2>/dev/null)
    [ -n "$mean" ] && awk -v m="$mean" 'BEGIN{exit !(m > 0.05)}' && return 0
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
  done
  echo "the show never appeared in the window"
  cat "$workdir/stderr"
  exit 1
}

# Kills the server, then expects the player to end with 1 and the one line.
lose_display() {
  local what=$1 limit=${2:-200}
  kill $xvfb
  wait $xvfb 2>/dev/null
  xvfb=""
  local start=$(date +%s%N) ended=""
  for _ in $(seq $limit); do
    kill -0 $pid 2>/dev/null || { ended=yes; break; }
    sleep 0.05
  done
  if [ -z "$ended" ]; then
    echo "$what: the player was still running $((limit / 20)) s after its display went away"
    exit 1
  fi
  wait $pid
  local code=$?
  pid=""
  local ms=$((($(date +%s%N) - start) / 1000000))
  if [ "$what" = "display lost with stderr into a closed pipe" ]; then
    [ $code -eq 1 ] || { echo "$what: exit code $code, expected 1"; exit 1; }
    echo "$what: ended with 1 after ${ms} ms"
    return
  fi
  local expected="velturna: lost the connection to the display $DISPLAY"
  if [ $code -ne 1 ] || [ "$(tail -1 "$workdir/stderr")" != "$expected" ] || grep -q 'XIO\|X connection' "$workdir/stderr"; then
    echo "$what: exit code $code, expected 1 with the line '$expected'; stderr:"
    cat "$workdir/stderr"
    exit 1
  fi
  echo "$what: ended with 1 after ${ms} ms, saying '$expected'"
}

start_server
# With no GL library to load (SDL is pointed at one that does not exist) the automatic choice
# takes the software device, and, asked with VELTURNA_DEVICE=auto, says so and why.
SDL_OPENGL_LIBRARY=/nonexistent/libGL.so.1 VELTURNA_DEVICE=auto "$player" x 320 240 32 window 600 \
  >/dev/null 2>"$workdir/stderr" &
pid=$!
wait_for_window
lose_display "display lost while the show loads"
grep -Eq '^velturna: the software device draws: .*libGL' "$workdir/stderr" || {
  echo "no line saying the software device draws because GL could not be loaded; stderr:"
  cat "$workdir/stderr"
  exit 1
}

start_server
"$player" x 320 240 32 full 600 >/dev/null 2>"$workdir/stderr" &
pid=$!
wait_for_window
wait_for_picture
sleep 3
lose_display "display lost three seconds into the show (full screen)"

# A pipe whose reader has already gone: every write to it fails.
start_server
closed="$workdir/closed"
mkfifo "$closed"
(exec 0<"$closed") &
exec 3>"$closed"
wait $!
: >"$workdir/stderr"
"$player" x 320 240 32 window 600 >/dev/null 2>&3 &
pid=$!
exec 3>&-
wait_for_window
lose_display "display lost with stderr into a closed pipe" 100
