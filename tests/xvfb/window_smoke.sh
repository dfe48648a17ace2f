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
workdir=$(mktemp -d)
xvfb=""
trap 'kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
. "$(dirname "$0")/xvfb_server.sh"
start_xvfb "$workdir" 1280x1024x24
cd "$showdir"
"$player" x 640 480 32 window 0 >/dev/null 2>"$workdir/stderr" &
pid=$!
# A failed check must not leave the player running behind it.
trap 'kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
window=""
# Generous waits: the machine may be busy building or testing in parallel, and the sanitizer
# build starts slowly (up to two minutes). Only a shown window counts: the player first makes a
# hidden GL window to ask for a hardware context and closes it when it gets none.
for _ in $(seq 1200); do
  window=$(xdotool search --onlyvisible --name '^ v e l t u r n a$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "no window titled ' v e l t u r n a' appeared on $DISPLAY"
  kill -0 $pid 2>/dev/null && echo "(the player is still running)"
  for w in $(xdotool search --name . 2>/dev/null); do echo "window $w: '$(xdotool getwindowname "$w" 2>/dev/null)'"; done
  cat "$workdir/stderr"
  exit 1
fi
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
