# Sourced by the window tests: a virtual X server of their own.
#
# start_xvfb WORKDIR SCREEN: starts Xvfb with one screen of SCREEN (WxHxDEPTH), sets `xvfb` to its
# process id and exports DISPLAY once the server answers; exits 1 when it does not start. Xvfb
# picks a free display itself and writes its number: other tests (or other checkouts on the
# same machine) may be running servers of their own.
start_xvfb() {
  local workdir=$1 screen=$2
  rm -f "$workdir/display"
  Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$workdir/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 300); do [ -s "$workdir/display" ] && break; sleep 0.1; done
  [ -s "$workdir/display" ] || { echo "Xvfb did not start"; exit 1; }
  export DISPLAY=:$(head -1 "$workdir/display")
  for _ in $(seq 200); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
