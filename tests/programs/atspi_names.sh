#!/usr/bin/env bash
# A screen reader's view of the real program: on an X server, in a D-Bus
# session of its own with the accessibility bus (at-spi2-core), every
# control of the main window that can take the focus has a name; Escape
# then ends the program with status 0.
# Usage: atspi_names.sh BINARY DESKTOP_ENTRY
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
if [ -z "${E2E_UNDER_DBUS:-}" ]; then
    run_under_xvfb "$0" "$@"
    exec env E2E_UNDER_DBUS=1 dbus-run-session -- bash "$0" "$@"
fi
binary=$1
entry=$2
here=$(cd "$(dirname "$0")" && pwd)
title=$(sed -n 's/^Name=//p' "$entry")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset QT_QPA_PLATFORM
# Qt speaks to AT-SPI only once a screen reader is on, or with this.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$binary" </dev/null &
pid=$!
# Debian's own Python, which has pyatspi.
/usr/bin/python3 "$here/atspi_focusable_names.py" "$title" || { kill "$pid"; exit 1; }
window=$(find_window "^$title\$")
focus_window "$window"
xdotool key Escape
expect_exit_zero "$pid"
