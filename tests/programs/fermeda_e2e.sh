#!/usr/bin/env bash
# End to end: the real fermeda, started in a fixture directory on a real X
# server without a window manager, shows a path of the fixture, an empty line
# and bytes that are in that file at some offset; Escape ends it with status 0.
# Usage: fermeda_e2e.sh FERMEDA_BINARY ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
source "$(dirname "$0")/excerpt_check.sh"
run_under_xvfb "$0" "$@"
binary=$1
artifacts=$2

# Without links, as the program's working directory reports it.
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
fixture=$work/fixture
mkdir "$fixture"
make_excerpt_fixture "$fixture"

cd "$fixture"
unset QT_QPA_PLATFORM
"$binary" &
pid=$!
window=$(find_main_dialog '^Fermeda$')
focus_window "$window"
mkdir -p "$artifacts"
screenshot "$window" "$artifacts/fermeda.png"

# Into the edit box with a real click (it covers the window's middle).
click_at_units "$window" 160 108 320 200
shown=$(copy_focused_text; printf x)
shown=${shown%x}

check_excerpt_text "$shown" "$fixture" "$work"

xdotool key Escape
expect_exit_zero "$pid"
echo "fermeda ended with status 0"
