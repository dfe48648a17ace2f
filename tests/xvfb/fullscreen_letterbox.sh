#!/usr/bin/env bash
# The player full screen under Xvfb on a screen of another shape than the show: a 1024x768 show
# on a 1920x1080 screen. Checks the title, that the window covers the screen, that the picture
# is scaled to 1440x1080 and centred with black bars 240 pixels wide on either side, that Escape
# ends it with exit code 0, and that the show's end gives 1. The device is whichever
# VELTURNA_DEVICE names. Usage: fullscreen_letterbox.sh PATH/TO/velturna DATA_PARENT
set -u
player=$1
showdir=$2
for tool in Xvfb xwininfo xdotool import convert; do
  command -v "$tool" >/dev/null || { echo "skipping: $tool is not installed"; exit 77; }
done
workdir=$(mktemp -d)
xvfb=""
trap 'kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
. "$(dirname "$0")/xvfb_server.sh"
start_xvfb "$workdir" 1920x1080x24
cd "$showdir"
# From tick 1500 a picture fills the whole frame: its edges are the picture's edges.
"$player" x 1024 768 32 fullscreen 1500 >/dev/null 2>"$workdir/stderr" &
pid=$!
trap 'kill $pid 2>/dev/null; kill $xvfb 2>/dev/null; rm -rf "$workdir"' EXIT
fail() { echo "$1"; cat "$workdir/stderr"; exit 1; }

window=""
for _ in $(seq 1200); do
  window=$(xdotool search --onlyvisible --name '^ v e l t u r n a$' 2>/dev/null | head -1)
  [ -n "$window" ] && break
  kill -0 $pid 2>/dev/null || fail "the player ended before its window appeared"
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled ' v e l t u r n a' appeared on $DISPLAY"
geometry=""
for _ in $(seq 100); do
  geometry=$(xwininfo -id "$window" | awk '/Width:/{w=$2} /Height:/{h=$2} END{print w "x" h}')
  [ "$geometry" = "1920x1080" ] && break
  sleep 0.1
done
[ "$geometry" = "1920x1080" ] || fail "the full-screen window is $geometry, expected the screen's 1920x1080"

# The bars: every pixel outside the picture black, in every screenshot. The picture: what is
# not black, gathered over screenshots (a dark moment may leave an edge black), must fill
# exactly 1440x1080 at x 240.
bars_black() {
  for crop in 240x1080+0+0 240x1080+1680+0; do
    [ "$(convert "$1" -crop "$crop" +repage -format '%[max]' info:)" = "0" ] || return 1
  done
}
picture=""
for n in $(seq 120); do
  sleep 0.5
  import -window root "$workdir/shot.png" 2>/dev/null || continue
  bars_black "$workdir/shot.png" || fail "screenshot $n: the bars beside the picture are not black"
  if [ -e "$workdir/most.png" ]; then
    convert "$workdir/most.png" "$workdir/shot.png" -evaluate-sequence max "$workdir/most.png"
  else
    cp "$workdir/shot.png" "$workdir/most.png"
  fi
  picture=$(convert "$workdir/most.png" -format '%@' info:)
  [ "$picture" = "1440x1080+240+0" ] && break
done
[ "$picture" = "1440x1080+240+0" ] || fail "the picture covers $picture, expected 1440x1080+240+0"

for _ in $(seq 120); do
  xdotool key --window "$window" Escape 2>/dev/null
  for _ in $(seq 5); do kill -0 $pid 2>/dev/null || break 2; sleep 0.1; done
done
kill -0 $pid 2>/dev/null && fail "Escape did not end the player"
wait $pid
code=$?
[ $code -eq 0 ] || fail "exit code $code after Escape, expected 0"
echo "full screen 1920x1080: picture 1440x1080 at x 240 between black bars, Escape ended it with 0"

# The show's end, full screen: exit code 1, without Escape.
timeout 120 "$player" x 1024 768 32 fullscreen 8600 >/dev/null 2>"$workdir/stderr"
code=$?
[ $code -eq 1 ] || fail "exit code $code at the show's end, expected 1"
echo "starting at tick 8600 ended at the show's end with 1"
