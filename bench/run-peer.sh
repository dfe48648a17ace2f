#!/usr/bin/env bash
# Measures the llvmpipe peer (shared/perf-anchor/glbench.c) and our device on the same frames,
# alternating, so the ratios hold while the machine's speed drifts.
# Usage: bench/run-peer.sh [modes...]   (default: blend full; frames per run via FRAMES=)
# Installs the peer's build needs (Mesa's EGL/GL) with apt-get when they are missing.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
anchor=${PERF_ANCHOR:-$top/../shared/perf-anchor}
build=${VELTURNA_BUILD_DIR:-$top/build}
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(blend full)
frames=${FRAMES:-30}

need=()
for p in libegl-dev libgl1-mesa-dri libgl-dev gcc; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${need[@]}"
fi
gcc -O2 "$anchor/glbench.c" -o "$build/glbench" -lEGL -lOpenGL -lm
cmake --build "$build" --target velturna-bench >/dev/null

for mode in "${modes[@]}"; do
  bm=$(echo "$mode" | sed 's/^./\U&/')
  for threads in 1 2; do
    peer=$(LP_NUM_THREADS=$threads "$build/glbench" "$mode" "$frames" 2>/dev/null | sed -n 's/.*median_fps=\([0-9.]*\).*/\1/p')
    ours=$("$build/velturna-bench" --benchmark_filter="BM_${bm}/${threads}/" --benchmark_repetitions=3 \
             --benchmark_report_aggregates_only=true 2>/dev/null |
           awk '/_median/ { for (i = 1; i <= NF; i++) if ($i ~ /^fps=/) { sub("fps=", "", $i); sub("/s", "", $i); print $i } }')
    ratio=$(awk -v a="$ours" -v b="$peer" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')
    printf '%-6s threads=%d  ours=%6.1f fps  llvmpipe=%6.1f fps  ratio=%s\n' "$mode" "$threads" "$ours" "$peer" "$ratio"
  done
done
