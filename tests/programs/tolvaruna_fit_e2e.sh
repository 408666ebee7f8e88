#!/usr/bin/env bash
# End to end: the real tolvaruna on a screen of 1024 x 600 under a window
# manager that frames its windows (openbox). The drawer is larger than the
# screen at its template's font, so it is drawn smaller until it fits with
# its frame; Escape ends it with status 0.
# Usage: tolvaruna_fit_e2e.sh TOLVARUNA_BINARY
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
E2E_SCREEN=1024x600x24 run_under_xvfb "$0" "$@"
binary=$1
cd "$(mktemp -d)"
unset QT_QPA_PLATFORM

start_window_manager
trap 'kill "$wm" 2>/dev/null || true' EXIT

"$binary" &
pid=$!
window=$(find_window '^Tolvaruna$')
# The frame is the window manager's, and the drawer is fitted again once it
# is known: wait until the framed window settles within the screen.
fits=0
for _ in $(seq 100); do
    extents=$(xprop -id "$window" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
    eval "$(xdotool getwindowgeometry --shell "$window")"
    if [ -n "$extents" ]; then
        IFS=, read -r left right top bottom <<< "$extents"
        framed_width=$((WIDTH + left + right))
        framed_height=$((HEIGHT + top + bottom))
        if [ "$framed_width" -le 1024 ] && [ "$framed_height" -le 600 ]; then
            fits=1
            break
        fi
    fi
    sleep 0.1
done
[ "$fits" = 1 ] || fail "the drawer ${WIDTH}x${HEIGHT} with frame ${extents:-unknown} does not fit 1024x600"
# Smaller than the template makes it at 16 points (1222 x 794), yet not
# shrunk beyond need.
[ "$HEIGHT" -lt 794 ] && [ "$HEIGHT" -gt 397 ] || fail "the drawer is $HEIGHT pixels high"
echo "drawer ${WIDTH}x${HEIGHT}, frame $extents: ${framed_width}x${framed_height} fits 1024x600"
focus_window "$window"
xdotool key Escape
expect_exit_zero "$pid"
