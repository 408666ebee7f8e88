#!/usr/bin/env bash
# fermeda DIR in a terminal: started in one folder with another folder
# named, it scans the named one as if started there, so the path it shows
# lies in that folder, never in the one it was started in.
# Usage: fermeda_folder_e2e.sh FERMEDA_BINARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
source "$(dirname "$0")/excerpt_check.sh"
binary=$1

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'tmux_stop; rm -rf "$work"' EXIT
mkdir "$work/started-here" "$work/named"
printf 'the file of the folder started in\n' > "$work/started-here/wrong.txt"
write_large_file "$work/named/only.txt"

# Relative to where it starts, as a user types it.
tmux_start 100 40 "$work/started-here" "$binary" --terminal ../named
wait_for_dialog "$work/named/only.txt"
keys Tab
shown=$(copied_text; printf x)
shown=${shown%x}
[ "${shown%%$'\n'*}" = "$work/named/only.txt" ] || fail "the box shows \"$shown\", not a path in $work/named"
keys Escape
expect_clean_exit
echo "fermeda ../named showed ${shown%%$'\n'*}"
