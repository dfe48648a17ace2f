#!/usr/bin/env bash
# The preview's keys in a real window under Xvfb, playing the built-in show from the show's data
# folder: Space pauses (two screenshots a second apart are the same), Right seeks (the picture
# changes), Escape ends it with exit code 0. Usage: play_keys.sh PATH/TO/velturna-tool DATA_PARENT
# [PLAY OPTIONS...] (e.g. --device gl).
set -u
tool=$1
showdir=$2
shift 2
for program in Xvfb xdotool import cmp; do
  command -v "$program" >/dev/null || { echo "skipping: $program is not installed"; exit 77; }
done
workdir=$(mktemp -d)
xvfb=""
trap 'kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
. "$(dirname "$0")/xvfb_server.sh"
start_xvfb "$workdir" 1280x1024x24
cd "$showdir"
"$tool" play --size 320x240 --from 600 "$@" >/dev/null 2>"$workdir/stderr" &
pid=$!
trap 'kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
fail() { echo "$1"; cat "$workdir/stderr"; exit 1; }

window=""
for _ in $(seq 1200); do
  window=$(xdotool search --onlyvisible --name '^ v e l t u r n a$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no preview window appeared on $DISPLAY"
# Raw pixels: a PNG would carry the time it was written.
shot() { import -window "$window" -depth 8 "rgb:$workdir/$1.rgb" 2>/dev/null; }
same() { cmp -s "$workdir/$1.rgb" "$workdir/$2.rgb"; }

# Playing: the picture moves (generous waits: the sanitizer build loads and draws slowly).
shot before
moving=""
for _ in $(seq 240); do
  sleep 0.5
  shot now
  same before now || { moving=yes; break; }
done
[ -n "$moving" ] || fail "the picture never moved"

# Paused: two pictures a second apart are the same (the paused frame is drawn once more after
# the key, which a slow build may still be doing at the first try).
xdotool key --window "$window" space
paused=""
for _ in $(seq 60); do
  shot paused1
  sleep 1
  shot paused2
  same paused1 paused2 && { paused=yes; break; }
done
[ -n "$paused" ] || fail "Space did not pause: the picture kept moving"

xdotool key --window "$window" Right
changed=""
for _ in $(seq 120); do
  sleep 0.5
  shot seeked
  same paused2 seeked || { changed=yes; break; }
done
[ -n "$changed" ] || fail "Right did not change the picture"

xdotool key --window "$window" Escape
for _ in $(seq 600); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && fail "Escape did not end the preview"
wait $pid
code=$?
[ $code -eq 0 ] || fail "exit code $code after Escape, expected 0"
echo "Space paused, Right seeked, Escape ended the preview with 0"
