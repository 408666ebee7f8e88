#!/usr/bin/env bash
# End to end: the real fermeda on a real X server, its scan slowed by a
# preloaded hook (slow_listing.cpp). A scan that outlasts 400 ms shows a small
# progress window with the program's icon; Escape there ends the program at once with status 0 and
# no main window; a slowed scan left to end closes it and opens the main
# dialog. A scan that ends quickly shows none (the first window is the main
# dialog). Under a window manager, closing the progress window ends the
# program as Escape does.
# Usage: fermeda_progress_e2e.sh FERMEDA_BINARY SLOW_LISTING_LIBRARY
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
source "$(dirname "$0")/slow_scan_fixture.sh"
run_under_xvfb "$0" "$@"
binary=$1
hook=$2

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
make_slow_scan_fixture "$work"
cd "$work/fixture"
unset QT_QPA_PLATFORM
export ASAN_OPTIONS=$preload_asan_options

# Starts fermeda with each listing of the fixture slowed by $1 ms (0: not
# slowed) and waits for its first window: sets pid, window and height.
start_fermeda() {
    if [ "$1" = 0 ]; then
        "$binary" &
    else
        SLOW_LISTING_UNDER=$work/fixture SLOW_LISTING_MS=$1 LD_PRELOAD=$hook "$binary" &
    fi
    pid=$!
    window=$(find_window '^Fermeda$')
    height=$(window_height "$window")
}

start_fermeda 0
[ "$height" -ge "$main_dialog_height_floor" ] || fail "a quick scan first showed a window $height pixels high"
focus_window "$window"
xdotool key Escape
expect_exit_zero "$pid"
echo "quick scan: the main dialog ($height pixels high) came first"

# Slowed to 8 reads of 3 s: Escape in the progress window ends the program
# long before the scan could have ended.
start=$(date +%s)
start_fermeda 3000
[ "$height" -lt "$main_dialog_height_floor" ] || fail "the slowed scan's first window is $height pixels high"
# The program's icon: xprop draws each picture after "Icon (W x H):".
xprop -id "$window" _NET_WM_ICON | grep -qF 'Icon (32 x 32):' ||
    fail "the progress window carries no 32 x 32 icon: $(xprop -id "$window" _NET_WM_ICON | head -c 200)"
focus_window "$window"
xdotool key Escape
expect_exit_zero "$pid"
elapsed=$(($(date +%s) - start))
[ "$elapsed" -lt 20 ] || fail "the cancelled program took $elapsed s, as long as the scan"
echo "slowed scan: progress window ($height pixels high), Escape ended it with status 0 after $elapsed s"

# The same with a window manager, whose close box (Alt+F4 in openbox)
# closes the progress window: the program ends as by Escape.
start_window_manager
start=$(date +%s)
start_fermeda 3000
[ "$height" -lt "$main_dialog_height_floor" ] || fail "the slowed scan's first window is $height pixels high"
xdotool windowactivate --sync "$window"
xdotool key alt+F4
expect_exit_zero "$pid"
elapsed=$(($(date +%s) - start))
[ "$elapsed" -lt 20 ] || fail "the program closed by its close box took $elapsed s, as long as the scan"
kill "$wm"
wait "$wm" 2>/dev/null || true
echo "slowed scan under a window manager: closing the progress window ended it with status 0 after $elapsed s"

# Slowed to 8 reads of 250 ms and left to end: the progress window goes and
# the main dialog opens.
start_fermeda 250
[ "$height" -lt "$main_dialog_height_floor" ] || fail "the slowed scan's first window is $height pixels high"
for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^Fermeda$' | grep -qx "$window" || break
    sleep 0.1
done
main=$(find_window '^Fermeda$')
[ "$main" != "$window" ] || fail "the progress window did not close"
height=$(window_height "$main")
[ "$height" -ge "$main_dialog_height_floor" ] || fail "after the scan a window $height pixels high showed"
focus_window "$main"
xdotool key Escape
expect_exit_zero "$pid"
echo "slowed scan left to end: the progress window closed and the main dialog ($height pixels high) opened"
