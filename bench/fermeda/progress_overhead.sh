#!/usr/bin/env bash
# Whether the progress window slows the scan: scan_bench (the scan alone)
# and scan_progress_bench (the same scan on a worker thread while the
# progress window is shown offscreen and refreshed) run alternately RUNS
# times each on the synthetic million-file tree of scan_vs_du.sh, pinned to
# the same CPUS. Prints the median scan time of each and the ratio. The
# window shows only when the scan outlasts 400 ms, so the pinning should
# leave the scan longer than that.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
tree=${SCAN_TREE:-/tmp/fermeda-scan-tree}
runs=${RUNS:-11}
cpus=${CPUS:-0-3}
[ -d "$tree" ] || { echo "no tree at $tree: run scan_vs_du.sh first, which builds it" >&2; exit 1; }

[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target scan_bench scan_progress_bench > /dev/null

seconds() { taskset -c "$cpus" "$@" "$tree" 2> /dev/null | awk '$1 == "scan_seconds" { print $2 }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

plain=() with=()
seconds "$build/bench/fermeda/scan_bench" > /dev/null  # warm the cache
for _ in $(seq "$runs"); do
  plain+=("$(seconds "$build/bench/fermeda/scan_bench")")
  with+=("$(seconds "$build/bench/fermeda/scan_progress_bench")")
done
m_plain=$(printf '%s\n' "${plain[@]}" | median)
m_with=$(printf '%s\n' "${with[@]}" | median)
echo "$tree on CPUs $cpus, $runs runs each, alternately"
echo "  scan alone:                    median $m_plain s  (${plain[*]})"
echo "  scan with the progress window: median $m_with s  (${with[*]})"
awk -v a="$m_with" -v b="$m_plain" 'BEGIN { printf "  ratio with/without: %.3f\n", a / b }'
