#!/usr/bin/env bash
# End to end in a terminal: the real fermeda --terminal in a tmux pane,
# started in a folder of the slow file system (tests/slowfs) whose
# subfolder "stuck" never answers. The progress window shows, and each way
# to cancel it (Escape, Enter on its Cancel button, Ctrl+C) ends the program
# within a second with status 0 and the terminal's settings as they were.
# Exits 77 (skipped) where slowfs cannot be mounted (needs root, /dev/fuse).
# Usage: blocked_mount_e2e.sh FERMEDA_BINARY SLOWFS_BINARY
set -euo pipefail
source "$(dirname "$0")/../programs/tmux_driver.sh"
source "$(dirname "$0")/blocked_mount.sh"
in_private_mounts "$0" "$@"
binary=$1
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'set +e; tmux_stop; unmount_blocked; rm -rf "$work"' EXIT
mount_blocked "$work" "$2"

# cancel NAME KEY...: the program started afresh, the progress window
# awaited, the keys sent; the program must be gone within a second.
cancel() {
    local name=$1 sent ended
    shift
    tmux_start 100 40 "$work/mnt" "$binary" --terminal
    wait_for "Scanning $work/mnt"
    sent=$(milliseconds)
    keys "$@"
    for _ in $(seq 300); do
        [ -e "$tmux_dir/status" ] && break
        sleep 0.01
    done
    ended=$(milliseconds)
    [ $((ended - sent)) -le 1000 ] || fail "$name: the program took $((ended - sent)) ms to end"
    expect_clean_exit
    echo "$name: the blocked scan's progress window ended the program in $((ended - sent)) ms with status 0"
    tmux_stop
}

cancel escape Escape
cancel cancel-button Enter
cancel ctrl-c C-c
