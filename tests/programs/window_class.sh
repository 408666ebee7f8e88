#!/usr/bin/env bash
# The real program's main window on an X server carries the X11 class that
# its desktop entry's StartupWMClass names, so docks match the window to its
# launcher; Escape then ends the program with status 0.
# Usage: window_class.sh BINARY DESKTOP_ENTRY
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
run_under_xvfb "$0" "$@"
binary=$1
entry=$2
caption=$(sed -n 's/^Name=//p' "$entry")
wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wanted" ] || fail "$entry has no StartupWMClass"

# An empty folder: fermeda's scan is over at once.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
unset QT_QPA_PLATFORM
"$binary" &
pid=$!
window=$(find_window "^$caption\$")
# WM_CLASS(STRING) = "instance", "class"
class=$(xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p')
[ "$class" = "$wanted" ] || fail "the window's class is \"$class\", the desktop entry names \"$wanted\""
focus_window "$window"
xdotool key Escape
expect_exit_zero "$pid"
echo "window class $class"
