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
binary=$1
slowfs=$2

[ "$(id -u)" = 0 ] && [ -c /dev/fuse ] || { echo "skipped: slowfs needs root and /dev/fuse"; exit 77; }
# In mounts of its own: no other process that walks the file system (a test
# scanning /) waits on the mount that never answers.
[ -n "${BLOCKED_MOUNT_PRIVATE:-}" ] ||
    exec env BLOCKED_MOUNT_PRIVATE=1 unshare --mount --propagation private bash "$0" "$@"
work=$(cd "$(mktemp -d)" && pwd -P)
mkdir -p "$work/source/stuck/below" "$work/mnt"
printf 'some bytes of a fixture file\n' > "$work/source/file.txt"
printf 'never read\n' > "$work/source/stuck/below/file.txt"
# Ended by SIGTERM, slowfs answers what it holds and unmounts (lazily if
# something still uses the mount), so nothing stays blocked on it: not even
# a scan of / by another test that wandered in.
"$slowfs" "$work/source" "$work/mnt" -f --block=stuck &
slowfs_pid=$!
trap 'set +e; tmux_stop; kill -TERM "$slowfs_pid"; wait "$slowfs_pid"; rm -rf "$work"' EXIT
for _ in $(seq 100); do
    [ "$(stat -f -c %t "$work/mnt")" = 65735546 ] && break
    sleep 0.05
done
[ "$(stat -f -c %t "$work/mnt")" = 65735546 ] || { echo "skipped: slowfs did not mount"; exit 77; }

milliseconds() { echo $(($(date +%s%N) / 1000000)); }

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
