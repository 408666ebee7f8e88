#!/usr/bin/env bash
# End to end in a terminal: the real fermeda in a tmux pane, with a DISPLAY
# that names no server and without --terminal, chooses the terminal; it shows
# a path of the fixture, an empty line and bytes of that file at an offset;
# Shift+F10 and Alt+Space open the system menu, whose entry opens the About
# box; the dialog survives resizes down to a pane smaller than itself with
# the focus in view; Escape ends it with status 0 and the terminal's settings
# as they were. A terminal that cannot
# show dialogs (an unknown TERM, or one that cannot move the cursor) gets one
# line saying so and status 1.
# Usage: fermeda_terminal_e2e.sh FERMEDA_BINARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
source "$(dirname "$0")/excerpt_check.sh"
binary=$1

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'tmux_stop; rm -rf "$work"' EXIT
fixture=$work/fixture
mkdir "$fixture"
make_excerpt_fixture "$fixture"

for term in no-such-terminal dumb; do
    tmux_start 100 40 "$fixture" env TERM=$term "$binary" --terminal
    wait_for "fermeda: cannot draw in this terminal: the terminal type \"$term\""
    for _ in $(seq 100); do
        [ -e "$tmux_dir/status" ] && break
        sleep 0.1
    done
    [ "$(cat "$tmux_dir/status" 2>/dev/null)" = 1 ] || fail "TERM=$term did not end with status 1"
    echo "TERM=$term: one line, status 1"
    tmux_stop
done

# A display number no server listens on.
silent=:$((500 + RANDOM % 400))
while [ -e "/tmp/.X11-unix/X${silent#:}" ]; do silent=:$((${silent#:} + 1)); done
E2E_DISPLAY=$silent tmux_start 100 40 "$fixture" "$binary"
wait_for_dialog "$fixture/"

# Tab from OK into the box; what it holds comes out through the clipboard.
keys Tab
shown=$(copied_text; printf x)
shown=${shown%x}
check_excerpt_text "$shown" "$fixture" "$work"
path=${shown%%$'\n'*}
tmux_screen | grep -qF -- "$path" || fail "the pane does not show the path $path"

# Shift+F10 opens the system menu as Alt+Space does; Escape closes it.
keys S-F10
wait_for "About Fermeda..."
keys Escape
wait_gone "About Fermeda..."
keys M-Space
wait_for "About Fermeda..."
keys a
wait_for "Fermeda Version 1.0"
keys Escape
wait_gone "Fermeda Version 1.0"

# Smaller than the dialog (82 x 27 with its frame): the focused box, with
# its cursor moved back before the path (Ctrl+A left it at the end), stays
# in view with the cursor.
keys PageUp PageUp Home
for size in "80 25" "60 16" "100 40"; do
    tmux_cmd resize-window -t e2e -x "${size% *}" -y "${size#* }"
    for _ in $(seq 50); do
        [ "$(tmux_cmd display -p -t e2e '#{window_width} #{window_height}')" = "$size" ] && break
        sleep 0.1
    done
    wait_for "${path:0:40}"
    echo "resized to $size: the path is in view"
done
wait_for "Fermeda"

keys Escape
expect_clean_exit
echo "fermeda ended with status 0, the terminal as it was"
