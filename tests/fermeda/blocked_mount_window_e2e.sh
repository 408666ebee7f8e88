#!/usr/bin/env bash
# End to end on an X server under a window manager: the real fermeda
# started in a folder of the slow file system (tests/slowfs) whose
# subfolder "stuck" never answers. Its progress window shows, and each way
# to cancel it (the window manager's close, a click on Cancel, Escape) ends
# the program with status 0 within two seconds: a bound for a loaded machine,
# since a scan that waits on the mount would never end it.
# Exits 77 (skipped) where slowfs cannot be mounted (needs root, /dev/fuse).
# Usage: blocked_mount_window_e2e.sh FERMEDA_BINARY SLOWFS_BINARY
set -euo pipefail
source "$(dirname "$0")/../programs/x11_driver.sh"
source "$(dirname "$0")/blocked_mount.sh"
in_private_mounts "$0" "$@"
run_under_xvfb "$0" "$@"
binary=$1
work=$(cd "$(mktemp -d)" && pwd -P)
pid=
wm=
trap 'set +e; [ -z "$pid" ] || kill -KILL "$pid"; [ -z "$wm" ] || kill "$wm"; unmount_blocked; rm -rf "$work"' EXIT
mount_blocked "$work" "$2"
unset QT_QPA_PLATFORM
start_window_manager

# Clicks Cancel, at the right end of the window's bottom row: the point in
# a 442 x 86 window, scaled to this one.
click_cancel() {
    click_at_units "$window" 390 64 442 86
}

# What a program that outlived its cancel was doing: whether its window was
# still there (the cancel never reached it) and where each of its threads
# waited (it could not end).
state_of() {
    local task
    if xdotool getwindowname "$window" > /dev/null 2>&1; then
        echo -n "its window $window still shown, the active window $(xdotool getactivewindow 2>&1);"
    else
        echo -n "its window gone;"
    fi
    for task in /proc/"$pid"/task/*; do
        echo -n " $(cat "$task/comm" 2>/dev/null) $(awk '{ print $3 }' "$task/stat" 2>/dev/null)" \
            "in $(cat "$task/wchan" 2>/dev/null)"
    done
}

# cancel NAME COMMAND...: fermeda started afresh in the mount (only it: a
# process there waits on the mount's folder while the scan's look-up holds
# it), its progress window awaited, COMMAND run; the program must be gone
# within two seconds.
cancel() {
    local name=$1 sent ended height
    shift
    (cd "$work/mnt" && exec "$binary") &
    pid=$!
    window=$(find_window '^Fermeda$')
    height=$(window_height "$window")
    [ "$height" -lt 300 ] || fail "$name: the first window is $height pixels high, not the progress window"
    xdotool windowactivate --sync "$window"
    sent=$(milliseconds)
    "$@"
    while kill -0 "$pid" 2>/dev/null && [ $(($(milliseconds) - sent)) -le 2000 ]; do
        sleep 0.01
    done
    ended=$(milliseconds)
    [ $((ended - sent)) -le 2000 ] || fail "$name: the program had not ended $((ended - sent)) ms after: $(state_of)"
    expect_exit_zero "$pid"
    pid=
    echo "$name: the blocked scan's progress window ended the program in $((ended - sent)) ms with status 0"
}

cancel close-box xdotool key alt+F4
cancel cancel-button click_cancel
cancel escape xdotool key Escape
