#!/usr/bin/env bash
# The real program on a Wayland compositor alone: Debian's weston on its
# headless backend, no X server and no DISPLAY, standard input no terminal.
# The program must choose Wayland, title its top-level window as its desktop
# entry names it, with the entry's id as app id, and end with status 0 when
# the compositor asks that window to close (its close box; a proxy between
# the two sends the request, for a headless compositor has no pointer).
# Usage: wayland_e2e.sh BINARY DESKTOP_ENTRY
set -uo pipefail
binary=$1
entry=$2
here=$(dirname "$0")
title=$(sed -n 's/^Name=//p' "$entry")
app_id=$(basename "$entry" .desktop)

runtime=$(mktemp -d)
chmod 700 "$runtime"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$runtime"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    echo "--- weston:" >&2
    tail -n 20 "$runtime/weston.log" >&2
    echo "--- program (last lines):" >&2
    grep -v "^\[" "$runtime/client.log" | tail -n 30 >&2
    exit 1
}
wait_for_socket() {
    for _ in $(seq 100); do
        [ -S "$1" ] && return 0
        sleep 0.1
    done
    fail "no socket $1 appeared"
}

export XDG_RUNTIME_DIR=$runtime
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
weston --backend=headless-backend.so --shell=kiosk-shell.so --no-config --idle-time=0 --socket=compositor \
    >"$runtime/weston.log" 2>&1 &
pids+=($!)
wait_for_socket "$runtime/compositor"
python3 "$here/wayland_close_proxy.py" "$runtime/program" "$runtime/compositor" "$runtime/client.log" "$title" &
pids+=($!)
wait_for_socket "$runtime/program"

# Qt's Wayland plugins, unloaded at the end, leave blocks behind that
# LeakSanitizer can no longer name, let alone be told to ignore; the programs'
# own leaks are checked on X, where nothing is unloaded before the check.
grep -q libasan <(ldd "$binary") && export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
mkdir "$runtime/empty"
(cd "$runtime/empty" && WAYLAND_DISPLAY=program WAYLAND_DEBUG=client timeout 60 "$binary" </dev/null \
    >"$runtime/stdout" 2>"$runtime/client.log")
status=$?
grep -qF ".set_title(\"$title\")" "$runtime/client.log" || fail "no top-level window titled \"$title\""
grep -qF ".set_app_id(\"$app_id\")" "$runtime/client.log" || fail "the window's app id is not \"$app_id\""
grep -qE '^\[[0-9. ]+\] xdg_toplevel@[0-9]+\.close\(\)' "$runtime/client.log" ||
    fail "the program never got the request to close"
[ "$status" = 0 ] || fail "the program ended with status $status after the request to close"
echo "a Wayland window \"$title\" ($app_id) came up on weston, and closing it ended the program with status 0"

# Without Qt's Wayland plugin (hidden in a mount namespace of its own, as
# root), the program must say so in its one line, not that no display
# answers.
[ "$(id -u)" = 0 ] || exit 0
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS)
[ -d "$plugins/platforms" ] || fail "Qt's platform plugins not found (qtpaths6 said \"$plugins\")"
mkdir "$runtime/platforms"
for plugin in "$plugins"/platforms/*; do
    case $(basename "$plugin") in libqwayland*) ;; *) cp "$plugin" "$runtime/platforms/" ;; esac
done
name=$(basename "$binary")
expected="$name: the Wayland compositor answers, but Qt's Wayland plugin is missing (Debian package qt6-wayland); no X server answers, and standard input and output are not a terminal"
stderr=$(cd "$runtime/empty" && WAYLAND_DISPLAY=compositor timeout 30 unshare --mount --propagation private \
    sh -c 'mount --bind "$0" "$1" && exec "$2"' "$runtime/platforms" "$plugins/platforms" "$binary" </dev/null 2>&1 >/dev/null)
status=$?
[ "$status" = 1 ] && [ "$stderr" = "$expected" ] ||
    fail "without the Wayland plugin: status $status, stderr \"$stderr\""
echo "without Qt's Wayland plugin it said so: $stderr"
