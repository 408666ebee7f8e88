# For the end-to-end tests on a mount that never answers: the slow file
# system (tests/slowfs) over a fixture whose subfolder "stuck" blocks every
# request. Sourced, not run.

# Runs the calling script again in mounts of its own (call as
# in_private_mounts "$0" "$@"), so that no other process that walks the file
# system (a test scanning /) waits on the mount; exits 77 (skipped) where
# slowfs cannot mount (it needs root and /dev/fuse).
in_private_mounts() {
    [ "$(id -u)" = 0 ] && [ -c /dev/fuse ] || { echo "skipped: slowfs needs root and /dev/fuse"; exit 77; }
    [ -n "${BLOCKED_MOUNT_PRIVATE:-}" ] ||
        exec env BLOCKED_MOUNT_PRIVATE=1 unshare --mount --propagation private bash "$@"
}

# Mounts the fixture under DIR at DIR/mnt with SLOWFS; sets blocked_pid.
# Exits 77 when it does not mount.
# Usage: mount_blocked DIR SLOWFS
mount_blocked() {
    local dir=$1
    mkdir -p "$dir/source/stuck/below" "$dir/mnt"
    printf 'some bytes of a fixture file\n' > "$dir/source/file.txt"
    printf 'never read\n' > "$dir/source/stuck/below/file.txt"
    "$2" "$dir/source" "$dir/mnt" -f --block=stuck &
    blocked_pid=$!
    for _ in $(seq 100); do
        [ "$(stat -f -c %t "$dir/mnt")" = 65735546 ] && return 0
        sleep 0.05
    done
    echo "skipped: slowfs did not mount"
    exit 77
}

# Ended by SIGTERM, slowfs answers what it holds and unmounts (lazily if
# something still uses the mount), so nothing stays blocked on it: not even
# a scan of / by another test that wandered in.
unmount_blocked() {
    [ -n "${blocked_pid:-}" ] || return 0
    kill -TERM "$blocked_pid"
    wait "$blocked_pid"
}

milliseconds() { echo $(($(date +%s%N) / 1000000)); }
