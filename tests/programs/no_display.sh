#!/usr/bin/env bash
# Without a display the program prints one line naming what is missing to
# standard error and exits with status 1, instead of the toolkit's abort.
# Usage: no_display.sh NAME BINARY
set -uo pipefail
name=$1
binary=$2
expected="$name: needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set)"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
for case in unset empty; do
    if [ "$case" = unset ]; then
        run=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary")
    else
        run=(env -u QT_QPA_PLATFORM DISPLAY= WAYLAND_DISPLAY= "$binary")
    fi
    stdout=$(timeout 10 "${run[@]}" 2>"$scratch/stderr")
    status=$?
    stderr=$(cat "$scratch/stderr")
    if [ "$status" != 1 ] || [ "$stderr" != "$expected" ] || [ -n "$stdout" ]; then
        echo "FAIL ($case): status $status, stderr \"$stderr\", stdout \"$stdout\"" >&2
        failed=1
    fi
done
exit $failed
