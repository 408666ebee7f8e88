#!/usr/bin/env bash
# Starts against X servers started just before, without -noreset, so that
# the program is a fresh server's first client: such a server resets when
# its last client leaves, and a probe that let go of its connection before
# the toolkit had its own would have the toolkit refused. Every start must
# show the window and end with status 0 when Escape closes it.
# Usage: fresh_x_server_starts.sh COUNT BINARY...
set -uo pipefail
count=$1
shift
binaries=("$@")
work=$(mktemp -d)
server=
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
unset WAYLAND_DISPLAY QT_QPA_PLATFORM XAUTHORITY
failures=0
for start in $(seq "$count"); do
    binary=${binaries[$((start % ${#binaries[@]}))]}
    name=$(basename "$binary")
    title=${name^}
    number=$((600 + RANDOM % 300))
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do number=$((number + 1)); done
    Xvfb ":$number" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
    server=$!
    for _ in $(seq 100); do
        [ -S "/tmp/.X11-unix/X$number" ] && break
        sleep 0.05
    done
    (cd "$work" && DISPLAY=":$number" timeout 30 "$binary" </dev/null >/dev/null 2>"$work/stderr") &
    program=$!
    # Kept off the server until the program has had time to connect, so
    # that the program is its only client meanwhile.
    sleep 0.5
    window=$(DISPLAY=":$number" timeout 15 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1)
    if [ -n "$window" ]; then
        DISPLAY=":$number" xdotool windowfocus --sync "$window" key Escape
    fi
    wait "$program"
    status=$?
    if [ -z "$window" ] || [ "$status" != 0 ]; then
        echo "start $start ($name on :$number): window ${window:-none}, status $status: $(cat "$work/stderr")" >&2
        failures=$((failures + 1))
    fi
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
done
echo "$count starts, $failures failed"
[ "$failures" = 0 ]
