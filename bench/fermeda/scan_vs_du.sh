#!/usr/bin/env bash
# Times the excerpt picker's scan (scan_bench: the scan plus the release of
# its tree) against du -s -b --apparent-size, gdu in its non-interactive mode
# (as many threads as cores), ncdu -o /dev/null and plain_pool (a plain
# thread pool that builds no tree), alternately in one run, every command
# pinned with taskset to the same cores (CORES, default all). Trees, built
# under /tmp for the run and removed afterwards: 1,000,000 files in 10,000
# directories, one directory of 200,000 files, 1,000 nested directories of
# 10 files, and a chain of 5,000 nested directories (ours against ours on one
# thread); also /usr (and ours on it under ulimit -n 16), the million-file
# tree with a cold cache (as root), and
# a tree of 20,220 entries through slowfs, the slow FUSE file system of
# tests/slowfs, at 200 us and 1 ms per request (as root; SLOW_RUNS runs, 3).
# Prints the median of RUNS runs of each, the ratios and the memory per node.
set -euo pipefail
# As root, in mounts of its own: no other process that walks the file
# system meets the slow one, nor makes its requests.
if [ "$(id -u)" = 0 ] && [ -z "${SCAN_BENCH_PRIVATE:-}" ]; then
  exec env SCAN_BENCH_PRIVATE=1 unshare --mount --propagation private bash "$0" "$@"
fi
top=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$top/build}
runs=${RUNS:-5}
cores=${CORES:-0-$(($(nproc) - 1))}

# A peer that is missing would time as a failure in no time.
"$top/scripts/install-deps" packages.txt test-packages.txt bench-packages.txt
[ -f "$build/CMakeCache.txt" ] || cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build "$build" --target scan_bench plain_pool slowfs > /dev/null
bench=$build/bench/fermeda/scan_bench
pool=$build/bench/fermeda/plain_pool
slowfs=$build/tests/slowfs/slowfs
core_count=$(taskset -c "$cores" nproc)

work=$(mktemp -d /tmp/fermeda-bench-XXXXXX)
output=$(mktemp)
slowfs_pid=""
# slowfs ends on SIGTERM and unmounts, lazily if something still uses it.
trap '[ -z "$slowfs_pid" ] || { kill -TERM "$slowfs_pid"; wait "$slowfs_pid"; }; rm -rf "$work" "$output"' EXIT

# 100 directories of 100 directories, each holding 100 sparse files of
# 17 to 9,017 bytes.
make_million() {
  mkdir "$1" && cd "$1"
  awk 'BEGIN { for (a = 0; a < 100; a++) for (b = 0; b < 100; b++) printf "d%02d/s%02d\n", a, b }' | xargs mkdir -p
  for k in 0 1 2 3 4 5 6 7 8 9; do
    awk -v k=$k 'BEGIN { for (a = 0; a < 100; a++) for (b = 0; b < 100; b++) for (c = 0; c < 10; c++)
                         printf "d%02d/s%02d/f%d%d\n", a, b, c, k }' | xargs truncate -s $((k * 1000 + 17))
  done
  cd - > /dev/null
}
make_flat() {
  mkdir "$1" && cd "$1"
  awk 'BEGIN { for (i = 0; i < 200000; i++) printf "file-%06d\n", i }' | xargs truncate -s 100
  cd - > /dev/null
}
# Level i is d/ repeated i times; each level holds 10 files.
make_nested() {
  mkdir "$1" && cd "$1"
  awk 'BEGIN { p = "d"; for (i = 0; i < 1000; i++) { print p; p = p "/d" } }' | tail -n 1 | xargs mkdir -p
  awk 'BEGIN { p = "."; for (i = 0; i < 1000; i++) { p = p "/d"; for (f = 0; f < 10; f++) printf "%s/f%d\n", p, f } }' |
    xargs truncate -s 1000
  cd - > /dev/null
}
# Too deep to name whole: made 100 levels at a time, each holding a file f.
make_chain() {
  mkdir "$1" && cd -P "$1"
  local piece
  piece=$(awk 'BEGIN { p = "d"; for (i = 1; i < 100; i++) p = p "/d"; print p }')
  for _ in $(seq 50); do
    mkdir -p "$piece"
    awk -v p="$piece" 'BEGIN { n = split(p, parts, "/"); q = "."; for (i = 1; i <= n; i++) { q = q "/d"; print q "/f" } }' |
      xargs truncate -s 0
    cd -P "$piece"
  done
  cd "$work"
}

# 20 directories of 10 directories of 100 files of 1,234 bytes.
make_small() {
  mkdir "$1" && cd "$1"
  awk 'BEGIN { for (a = 0; a < 20; a++) for (b = 0; b < 10; b++) printf "d%02d/s%d\n", a, b }' | xargs mkdir -p
  awk 'BEGIN { for (a = 0; a < 20; a++) for (b = 0; b < 10; b++) for (c = 0; c < 100; c++)
               printf "d%02d/s%d/f%03d\n", a, b, c }' | xargs truncate -s 1234
  cd - > /dev/null
}

# Wall seconds of one run of a command, pinned; its output goes to $output.
timed() {
  local start end
  start=$(date +%s.%N)
  taskset -c "$cores" "$@" > "$output" 2> /dev/null || true
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }'
}
median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
field() { awk -v k="$1" '$1 == k { print $2 }' "$output"; }

can_drop_caches() { [ "$(id -u)" = 0 ] && sync && echo 3 > /proc/sys/vm/drop_caches 2> /dev/null; }

# compare NAME DIR COLD TOOL...: each tool's command runs once per round, in
# turn; with COLD=cold the page cache is dropped before every run.
compare() {
  local name=$1 dir=$2 cold=$3 tool i
  shift 3
  declare -A times=()
  local nodes="" bytes="" per_node=() limited=""
  [ "$cold" = cold ] || for tool in "$@"; do run_tool "$tool" "$dir" > /dev/null; done
  for i in $(seq "$runs"); do
    for tool in "$@"; do
      [ "$cold" = cold ] && can_drop_caches
      times[$tool]+="$(run_tool "$tool" "$dir") "
      if [ "$tool" = ours ]; then
        nodes=$(field nodes) bytes=$(field bytes)
        per_node+=("$(field bytes_per_node)")
      fi
      [ "$tool" = ours-16-fds ] && limited="$(field nodes) nodes, $(field bytes) bytes"
    done
  done
  printf '%s (%s): %s nodes, %s bytes, peak memory %s bytes per node (VmHWM, median)\n' "$name" "$cold" "$nodes" \
    "$bytes" "$(echo "${per_node[*]}" | median)"
  [ -z "$limited" ] || echo "  under ulimit -n 16: $limited"
  local ours_median
  ours_median=$(echo "${times[ours]}" | median)
  for tool in "$@"; do
    local m
    m=$(echo "${times[$tool]}" | median)
    printf '  %-12s median of %d: %.3f s   ours/%s %.2f\n' "$tool" "$runs" "$m" "$tool" \
      "$(awk -v a="$ours_median" -v b="$m" 'BEGIN { print a / b }')"
  done
}
run_tool() {
  case $1 in
    ours) timed "$bench" "$2" ;;
    ours-1-thread) timed "$bench" "$2" 1 ;;
    ours-16-fds) timed bash -c 'ulimit -n 16 && exec "$0" "$1"' "$bench" "$2" ;;
    du) timed du -s -b --apparent-size "$2" ;;
    gdu) timed gdu -n -p -s -a -m "$core_count" "$2" ;;
    pool) timed "$pool" "$2" ;;
    ncdu) timed ncdu -0 -o /dev/null "$2" ;;
  esac
}

peers=(ours du gdu ncdu)
can_mount() { [ "$(id -u)" = 0 ] && [ -c /dev/fuse ]; }

# slow NAME SOURCE DELAY TOOL...: like compare, through slowfs with DELAY
# microseconds per request, mounted afresh for every run so that its report
# (the most requests in flight) is that run's. Prints besides the medians
# the bound entries x delay / requests in flight (ours' median) + 20%.
slow() {
  local name=$1 source=$2 delay=$3 tool i
  shift 3
  local mnt=$work/mnt report=$work/slowfs-report
  mkdir -p "$mnt"
  declare -A times=() flights=()
  local nodes=""
  for i in $(seq "${SLOW_RUNS:-3}"); do
    for tool in "$@"; do
      "$slowfs" "$source" "$mnt" -f --delay-us="$delay" --report="$report" &
      slowfs_pid=$!
      for _ in $(seq 100); do [ "$(stat -f -c %t "$mnt")" = 65735546 ] && break; sleep 0.05; done
      times[$tool]+="$(run_tool "$tool" "$mnt") "
      [ "$tool" = ours ] && nodes=$(field nodes)
      # It writes its report as it ends.
      kill -TERM "$slowfs_pid" && wait "$slowfs_pid" || true
      slowfs_pid=""
      flights[$tool]+="$(awk '$1 == "max_in_flight" { print $2 }' "$report" 2> /dev/null) "
      rm -f "$report"
    done
  done
  local ours_median ours_flight
  ours_median=$(echo "${times[ours]}" | median)
  ours_flight=$(echo "${flights[ours]}" | median)
  printf '%s through slowfs at %s us per request: %s nodes; bound %s x %s us / %s in flight + 20%%: %.3f s\n' \
    "$name" "$delay" "$nodes" "$nodes" "$delay" "$ours_flight" \
    "$(awk -v n="$nodes" -v d="$delay" -v f="$ours_flight" 'BEGIN { print n * d / 1e6 / f * 1.2 }')"
  for tool in "$@"; do
    printf '  %-12s median of %d: %.3f s   ours/%s %.2f   most in flight %s\n' "$tool" "${SLOW_RUNS:-3}" \
      "$(echo "${times[$tool]}" | median)" "$tool" \
      "$(awk -v a="$ours_median" -v b="$(echo "${times[$tool]}" | median)" 'BEGIN { print a / b }')" \
      "$(echo "${flights[$tool]}" | median)"
  done
}
echo "building trees in $work"
make_million "$work/million"
make_flat "$work/flat"
make_nested "$work/nested"
make_chain "$work/chain"
make_small "$work/small"
# The new inodes are written back first: writeback would compete with
# whichever command runs while it lasts.
sync
echo "cores $cores, $runs runs each"
compare "million files" "$work/million" warm "${peers[@]}" pool
compare /usr /usr warm "${peers[@]}" ours-16-fds
compare "one directory of 200,000 files" "$work/flat" warm "${peers[@]}"
compare "1,000 nested directories of 10 files" "$work/nested" warm "${peers[@]}"
compare "chain of 5,000 directories" "$work/chain" warm ours ours-1-thread du
if can_drop_caches; then
  compare "million files" "$work/million" cold "${peers[@]}"
else
  echo "cold cache: skipped, the page cache cannot be dropped (needs root)"
fi
if can_mount; then
  slow "20,220 entries" "$work/small" 200 ours du gdu pool
  slow "20,220 entries" "$work/small" 1000 ours du gdu pool
else
  echo "slow file system: skipped, slowfs cannot be mounted (needs root and /dev/fuse)"
fi
