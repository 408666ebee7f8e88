#!/usr/bin/env bash
# End to end in a terminal: the real fermeda --terminal in a tmux pane, its
# scan slowed by a preloaded hook (slow_listing.cpp), shows the progress
# window with the folder; Escape ends the program at once with
# status 0, no main dialog and the terminal's settings as they were. A
# slowed scan left to end takes the window away and opens the main dialog.
# Usage: fermeda_terminal_progress_e2e.sh FERMEDA_BINARY SLOW_LISTING_LIBRARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
source "$(dirname "$0")/slow_scan_fixture.sh"
binary=$1
hook=$2

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'tmux_stop; rm -rf "$work"' EXIT
make_slow_scan_fixture "$work"

# Each listing of the fixture slowed by $1 ms.
start_slowed() {
    tmux_start 100 40 "$work/fixture" env ASAN_OPTIONS="$preload_asan_options" SLOW_LISTING_UNDER="$work/fixture" \
        SLOW_LISTING_MS="$1" LD_PRELOAD="$hook" "$binary" --terminal
}

start=$(date +%s)
start_slowed 3000
wait_for "Scanning $work/fixture"
# The main dialog would show a file's path (the progress window names only
# folders).
tmux_screen | grep -qF "/file.txt" && fail "the main dialog showed during the scan"
keys Escape
expect_clean_exit
elapsed=$(($(date +%s) - start))
[ "$elapsed" -lt 20 ] || fail "the cancelled program took $elapsed s, as long as the scan"
echo "slowed scan: progress window, Escape ended it with status 0 after $elapsed s, terminal as it was"
tmux_stop

start_slowed 250
wait_for "Scanning $work/fixture"
wait_gone "Scanning $work/fixture"
wait_for "$work/fixture/"
keys Escape
expect_clean_exit
echo "slowed scan left to end: the progress window went and the main dialog showed an excerpt"
