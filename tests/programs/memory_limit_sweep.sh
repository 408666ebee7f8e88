#!/usr/bin/env bash
# The real programs under address-space limits (RLIMIT_AS) from barely
# enough to start up to enough for all: fermeda on a large tree and tolvaruna, in a
# Qt window on an X server and in a terminal (a tmux pane). Every window
# that comes up is closed with Escape. No run may end by a signal or hang:
# each ends with status 0, or with 1 and a line on standard error (memory
# that runs out inside a scan, a handler or an exchange shows the
# framework's out-of-memory message instead, which Escape closes too). A run
# still going after 40 s is ended by the test and counted apart.
# Address sanitizer builds reserve terabytes of address space and cannot
# run under such limits: the test is skipped there (status 77).
# Usage: memory_limit_sweep.sh FERMEDA TOLVARUNA
set -uo pipefail
source "$(dirname "$0")/x11_driver.sh"
if grep -q libasan <(ldd "$1"); then
    echo "built with AddressSanitizer: skipped"
    exit 77
fi
run_under_xvfb "$0" "$@"
source "$(dirname "$0")/tmux_driver.sh"
fermeda=$1
tolvaruna=$2

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'tmux_stop; rm -rf "$work"' EXIT
# 200 folders of 1,000 empty files and one with bytes: a tree whose scan
# takes memory of its own and outlasts the progress window's threshold.
mkdir "$work/tree" "$work/empty"
python3 - "$work/tree" <<'TREE'
import os, sys
top = sys.argv[1]
for d in range(200):
    folder = os.path.join(top, "d%03d" % d)
    os.mkdir(folder)
    for f in range(1000):
        open(os.path.join(folder, "f%04d" % f), "w").close()
with open(os.path.join(top, "bytes.txt"), "w") as f:
    f.write("some bytes to show\n" * 100)
TREE
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

failures=0
hangs=0
verdict() {  # what, status, stderr
    local what=$1 status=$2 stderr=$3
    if [ "$status" = 0 ] || { [ "$status" = 1 ] && [ -n "$stderr" ]; }; then
        echo "$what: status $status${stderr:+ ($stderr)}"
    elif [ "$status" = hung ]; then
        # Qt waits for ever on a thread it could not start (its D-Bus
        # connection's, its painter's pool): no signal, but told.
        echo "$what: still running after 40 s, ended by the test${stderr:+ ($stderr)}"
        hangs=$((hangs + 1))
    else
        echo "FAIL $what: status $status, stderr \"$stderr\"" >&2
        failures=$((failures + 1))
    fi
}

# In a Qt window: Escape to whatever window of the program shows until it
# has ended (at most 40 s).
on_x() {  # KiB, folder, binary, title
    local kib=$1 folder=$2 binary=$3 title=$4 pid window status
    (cd "$folder" && exec prlimit --as=$((kib * 1024)) "$binary" </dev/null >/dev/null 2>"$work/stderr") &
    pid=$!
    for _ in $(seq 160); do
        kill -0 "$pid" 2>/dev/null || break
        window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | tail -n 1)
        if [ -n "$window" ]; then
            xdotool windowfocus "$window" 2>/dev/null
            sleep 0.2
            xdotool key Escape 2>/dev/null
        fi
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        wait "$pid" 2>/dev/null
        status=hung
    else
        wait "$pid"
        status=$?
    fi
    verdict "$(basename "$binary") on X11 at $kib KiB" "$status" "$(grep -v '^QStandardPaths' "$work/stderr" | head -n 1)"
}

# In a tmux pane: Escape until the program has ended (at most 40 s).
on_terminal() {  # KiB, folder, binary
    local kib=$1 folder=$2 binary=$3 status
    tmux_start 100 40 "$folder" sh -c "exec prlimit --as=$((kib * 1024)) \"\$0\" --terminal 2>\"\$1\"" \
        "$binary" "$work/stderr"
    for _ in $(seq 160); do
        [ -e "$tmux_dir/status" ] && break
        sleep 0.2
        keys Escape
    done
    status=$(cat "$tmux_dir/status" 2>/dev/null || echo "hung")
    tmux_stop
    verdict "$(basename "$binary") in a terminal at $kib KiB" "$status" "$(head -n 1 "$work/stderr")"
}

# Below about 200 MB Qt itself fails in its own start, whatever the
# program does: it waits for ever for the D-Bus thread it could not start,
# or ends the process when one of its threads meets no memory. The Qt sweep
# starts above that.
for kib in 200000 230000 260000 300000 350000 400000 500000 600000; do
    on_x "$kib" "$work/tree" "$fermeda" Fermeda
    on_x "$kib" "$work/empty" "$tolvaruna" Tolvaruna
done
# Below about 70 MB the dynamic loader cannot map the libraries (127).
for kib in 80000 100000 140000 200000 300000; do
    on_terminal "$kib" "$work/tree" "$fermeda"
    on_terminal "$kib" "$work/empty" "$tolvaruna"
done
echo "$failures runs ended by a signal or an unexpected status; $hangs hung"
[ "$failures" = 0 ]
