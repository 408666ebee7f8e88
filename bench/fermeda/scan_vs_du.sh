#!/usr/bin/env bash
# Times the excerpt picker's scan plus the release of its tree against
# du -s -b --apparent-size on the same directories, warm cache, in one run:
# a synthetic tree of 1,000,000 files in 10,000 directories (built once under
# /tmp) and /usr. Prints the best of RUNS runs of each, the ratio ours/du
# (target at most 1.0) and the peak memory per node (target at most 160).
# Both sides run single-threaded as whole processes, timed the same way.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
tree=${SCAN_TREE:-/tmp/fermeda-scan-tree}
runs=${RUNS:-5}

# 100 directories of 100 directories, each holding 100 sparse files of
# 17 to 9,017 bytes: 1,000,000 files in 10,000 directories (plus the 100
# above them). Built beside its final name, so a broken run leaves no half tree.
make_tree() {
  echo "building $tree (once; a minute or two)"
  rm -rf "$tree.partial"
  mkdir -p "$tree.partial"
  cd "$tree.partial"
  awk 'BEGIN { for (a = 0; a < 100; a++) for (b = 0; b < 100; b++) printf "d%02d/s%02d\n", a, b }' |
    xargs mkdir -p
  for k in 0 1 2 3 4 5 6 7 8 9; do
    awk -v k=$k 'BEGIN { for (a = 0; a < 100; a++) for (b = 0; b < 100; b++) for (c = 0; c < 10; c++)
                         printf "d%02d/s%02d/f%d%d\n", a, b, c, k }' |
      xargs truncate -s $((k * 1000 + 17))
  done
  cd - > /dev/null
  mv "$tree.partial" "$tree"
}
[ -d "$tree" ] || make_tree

[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target scan_bench > /dev/null
bench=$build/bench/fermeda/scan_bench

# Wall seconds of one run of a command; its output goes to $output, and
# the output of our best run is kept in $best.
output=$(mktemp)
best=$(mktemp)
trap 'rm -f "$output" "$best"' EXIT
timed() {
  local start end
  start=$(date +%s.%N)
  "$@" > "$output" 2> /dev/null || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (a == "" || b + 0 < a + 0) ? b : a }'; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$best"; }

compare() {
  local dir=$1 best_du="" best_ours="" i t
  du -s -b --apparent-size "$dir" > /dev/null 2>&1 || true  # warm the cache
  "$bench" "$dir" > /dev/null
  for i in $(seq "$runs"); do
    t=$(timed du -s -b --apparent-size "$dir")
    best_du=$(min "$best_du" "$t")
    t=$(timed "$bench" "$dir")
    if [ "$(min "$best_ours" "$t")" = "$t" ]; then
      best_ours=$t
      cp "$output" "$best"
    fi
  done
  printf '%s: %s nodes, %s bytes\n' "$dir" "$(field nodes)" "$(field bytes)"
  printf '  du -s -b --apparent-size   best of %d: %.3f s\n' "$runs" "$best_du"
  printf '  scan_directory + release   best of %d: %.3f s (scan %s s, release %s s)\n' \
    "$runs" "$best_ours" "$(field scan_seconds)" "$(field release_seconds)"
  awk -v a="$best_ours" -v b="$best_du" 'BEGIN { printf "  ratio ours/du: %.2f (target <= 1.0)\n", a / b }'
  printf '  peak memory per node: %s bytes (target <= 160)\n' "$(field bytes_per_node)"
  # du does not follow links to directories, the scan must: per entry the
  # two can differ less than in total.
  local du_entries
  du_entries=$(du -s --inodes "$dir" 2> /dev/null | cut -f1 || true)
  awk -v a="$best_ours" -v n="$(field nodes)" -v b="$best_du" -v m="$du_entries" \
    'BEGIN { printf "  per entry: ours %.0f ns (%d nodes), du %.0f ns (%d entries)\n", a / n * 1e9, n, b / m * 1e9, m }'
}

compare "$tree"
compare /usr
