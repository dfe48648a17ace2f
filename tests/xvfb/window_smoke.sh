#!/usr/bin/env bash
# Opens the player in a window under Xvfb, in a folder holding the show's data: checks the title
# and client size, that Escape ends it with exit code 0, and that starting 100 ticks before the
# show's end reaches the end with exit code 1. Usage: window_smoke.sh PATH/TO/velturna DATA_PARENT
set -u
player=$1
showdir=$2
for tool in Xvfb xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "skipping: $tool is not installed"; exit 77; }
done
display=:$((90 + RANDOM % 500))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
export DISPLAY=$display
for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

workdir=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
cd "$showdir"
"$player" x 640 480 32 window 0 >/dev/null 2>"$workdir/stderr" &
pid=$!
window=""
# Generous waits: the machine may be busy building or testing in parallel, and the sanitizer
# build starts slowly (up to two minutes).
for _ in $(seq 1200); do
  window=$(xdotool search --name '^ v e l t u r n a$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || { echo "no window titled ' v e l t u r n a' appeared"; cat "$workdir/stderr"; exit 1; }
geometry=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
[ "$geometry" = "640x480" ] || { echo "client area is $geometry, expected 640x480"; exit 1; }
sleep 0.5
# Escape counts once the show is loaded and the message loop runs: keep pressing until it ends.
for _ in $(seq 120); do
  xdotool key --window "$window" Escape 2>/dev/null
  for _ in $(seq 5); do kill -0 $pid 2>/dev/null || break 2; sleep 0.1; done
done
if kill -0 $pid 2>/dev/null; then kill $pid; echo "Escape did not end the player"; exit 1; fi
wait $pid
code=$?
[ $code -eq 0 ] || { echo "exit code $code after Escape, expected 0"; cat "$workdir/stderr"; exit 1; }
echo "window ' v e l t u r n a' 640x480, Escape ended it with 0"

# The show's end: exit code 1, without Escape.
timeout 120 "$player" x 320 240 32 window 8600 >/dev/null 2>"$workdir/stderr"
code=$?
[ $code -eq 1 ] || { echo "exit code $code at the show's end, expected 1"; cat "$workdir/stderr"; exit 1; }
echo "starting at tick 8600 ended at the show's end with 1"
