#!/usr/bin/env bash
# Without a display that answers, and without a terminal, the program prints
# one line saying so to standard error and exits with status 1, never with
# the toolkit's abort (134). A display that is named but does not answer
# counts as none.
# On a terminal, a display that does not answer leaves the terminal to the
# terminal renderer: fermeda_terminal_e2e.sh runs that case in a tmux pane.
# Usage: no_display.sh NAME BINARY
set -uo pipefail
name=$1
binary=$2
expected="$name: no graphical display answers (DISPLAY or WAYLAND_DISPLAY), and standard input and output are not a terminal"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# A display number no server listens on.
silent=:$((500 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X${silent#:}" ]; do silent=:$((${silent#:} + 1)); done
failed=0
for case in unset empty x-display-without-server wayland-display-without-compositor; do
    case $case in
    unset) run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary") ;;
    empty) run=(env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$binary") ;;
    x-display-without-server) run=(env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$silent" "$binary") ;;
    wayland-display-without-compositor)
        run=(env -u QT_QPA_PLATFORM -u DISPLAY XDG_RUNTIME_DIR="$scratch" WAYLAND_DISPLAY=wayland-none "$binary") ;;
    esac
    stdout=$(timeout 10 "${run[@]}" </dev/null 2>"$scratch/stderr")
    status=$?
    stderr=$(cat "$scratch/stderr")
    if [ "$status" != 1 ] || [ "$stderr" != "$expected" ] || [ -n "$stdout" ]; then
        echo "FAIL ($case): status $status, stderr \"$stderr\", stdout \"$stdout\"" >&2
        failed=1
    fi
done

# --terminal where the standard streams are no terminal.
stdout=$(timeout 10 env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY="$silent" "$binary" --terminal </dev/null 2>"$scratch/stderr")
status=$?
stderr=$(cat "$scratch/stderr")
if [ "$status" != 1 ] || [ "$stderr" != "$name: --terminal needs standard input and output to be a terminal" ] || [ -n "$stdout" ]; then
    echo "FAIL (terminal-asked-without-terminal): status $status, stderr \"$stderr\", stdout \"$stdout\"" >&2
    failed=1
fi

exit $failed
