#!/usr/bin/env bash
# Without a display that answers, and without a terminal, the program prints
# one line saying so to standard error and exits with status 1, never with
# the toolkit's abort (134). A display that is named but does not answer
# counts as none, and so does one that accepts a connection and never
# answers, after the probe's time limit.
# On a terminal, displays that accept and never answer leave it to the
# terminal renderer once the probes' limits have passed (in a tmux pane).
# Usage: no_display.sh NAME BINARY
set -uo pipefail
name=$1
binary=$2
expected="$name: no graphical display answers (DISPLAY or WAYLAND_DISPLAY), and standard input and output are not a terminal"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Sockets that accept a connection and never answer: an X server on TCP
# display 127.0.0.1:N (port 6000 + N) and a compositor in the runtime folder.
python3 - "$scratch" <<'MUTE' &
import os, socket, sys, time
scratch = sys.argv[1]
x = socket.socket()
for number in range(150, 400):
    try:
        x.bind(("127.0.0.1", 6000 + number))
        break
    except OSError:
        pass
x.listen(8)
wayland = socket.socket(socket.AF_UNIX)
wayland.bind(os.path.join(scratch, "wayland-mute"))
wayland.listen(8)
with open(os.path.join(scratch, "mute-x.part"), "w") as f:
    f.write("127.0.0.1:%d" % number)
os.rename(os.path.join(scratch, "mute-x.part"), os.path.join(scratch, "mute-x"))
time.sleep(600)
MUTE
mute_pid=$!
source "$(dirname "$0")/tmux_driver.sh"
trap 'tmux_stop; kill $mute_pid 2>/dev/null; rm -rf "$scratch"' EXIT
for _ in $(seq 100); do
    [ -e "$scratch/mute-x" ] && break
    sleep 0.1
done
mute_x=$(cat "$scratch/mute-x")

# A display number no server listens on.
silent=:$((500 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X${silent#:}" ]; do silent=:$((${silent#:} + 1)); done
failed=0
for case in unset empty x-display-without-server wayland-display-without-compositor \
    x-server-that-never-answers compositor-that-never-answers; do
    case $case in
    unset) run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary") ;;
    empty) run=(env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$binary") ;;
    x-display-without-server) run=(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$silent" "$binary") ;;
    wayland-display-without-compositor)
        run=(env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$scratch" WAYLAND_DISPLAY=wayland-none "$binary") ;;
    x-server-that-never-answers) run=(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$mute_x" "$binary") ;;
    compositor-that-never-answers)
        run=(env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$scratch" WAYLAND_DISPLAY=wayland-mute "$binary") ;;
    esac
    stdout=$(timeout 10 "${run[@]}" </dev/null 2>"$scratch/stderr")
    status=$?
    stderr=$(cat "$scratch/stderr")
    if [ "$status" != 1 ] || [ "$stderr" != "$expected" ] || [ -n "$stdout" ]; then
        echo "FAIL ($case): status $status, stderr \"$stderr\", stdout \"$stdout\"" >&2
        failed=1
    fi
done

# A platform named for Qt whose display does not answer: Qt fails to start,
# and its abort becomes the one line and status 1.
stdout=$(timeout 10 env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb DISPLAY="$silent" "$binary" </dev/null 2>"$scratch/stderr")
status=$?
stderr=$(cat "$scratch/stderr")
if [ "$status" != 1 ] || [ "$stderr" != "$name: the graphical display did not let Qt connect (platform xcb)" ] ||
    [ -n "$stdout" ]; then
    echo "FAIL (named-platform-without-its-display): status $status, stderr \"$stderr\", stdout \"$stdout\"" >&2
    failed=1
fi

# --terminal where the standard streams are no terminal.
stdout=$(timeout 10 env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$silent" "$binary" --terminal </dev/null 2>"$scratch/stderr")
status=$?
stderr=$(cat "$scratch/stderr")
if [ "$status" != 1 ] || [ "$stderr" != "$name: --terminal needs standard input and output to be a terminal" ] || [ -n "$stdout" ]; then
    echo "FAIL (terminal-asked-without-terminal): status $status, stderr \"$stderr\", stdout \"$stdout\"" >&2
    failed=1
fi

# A terminal where both displays are mute: the program comes up in it.
tmux_start 100 40 "$scratch" env XDG_RUNTIME_DIR="$scratch" WAYLAND_DISPLAY=wayland-mute DISPLAY="$mute_x" "$binary"
wait_for "${name^}"
keys Escape
expect_clean_exit

exit $failed
