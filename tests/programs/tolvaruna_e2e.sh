#!/usr/bin/env bash
# End to end: the real tolvaruna on a real X server without a window manager.
# A press after entering 20 gives a number from 1 to 20; a word file chosen in
# the file-open dialog gives words of that file; Escape ends it with status 0.
# A second run opens the file-open dialog and cancels it: no file appears
# under a fresh home and configuration folder, as the program keeps no
# settings.
# Usage: tolvaruna_e2e.sh TOLVARUNA_BINARY ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
source "$(dirname "$0")/word_check.sh"
run_under_xvfb "$0" "$@"
binary=$1
artifacts=$2

fixture=$(mktemp -d)
trap 'rm -rf "$fixture"' EXIT
make_word_fixture "$fixture"

# Centres of the controls in the template's dialog units (376 x 276).
click() {
    case $1 in
        max-number) click_at_units "$window" 35 24 376 276 ;;
        press) click_at_units "$window" 109 42 376 276 ;;
        result) click_at_units "$window" 172 14 376 276 ;;
        select-word-file) click_at_units "$window" 41 44 376 276 ;;
        text) click_at_units "$window" 188 168 376 276 ;;
    esac
}

cd "$fixture"
unset QT_QPA_PLATFORM
"$binary" &
pid=$!
window=$(find_window '^Tolvaruna$')
focus_window "$window"
mkdir -p "$artifacts"

click max-number
xdotool key ctrl+a
xdotool type 20
for press in 1 2 3 4 5; do
    click press
    click result
    result=$(copy_focused_text)
    [[ $result =~ ^[0-9]+$ ]] && [ "$result" -ge 1 ] && [ "$result" -le 20 ] ||
        fail "press $press after entering 20 gave \"$result\""
    echo "press $press: $result"
done

click select-word-file
files=$(find_window '^Open$')
focus_window "$files"
xdotool type words.txt
xdotool key Return
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Open$' >/dev/null || break
    sleep 0.1
done
! xdotool search --onlyvisible --name '^Open$' >/dev/null || fail "the file-open dialog stayed open"
focus_window "$window"

for _ in $(seq 8); do
    click press
done
screenshot "$window" "$artifacts/tolvaruna.png"
click text
drawn=$(copy_focused_text)
check_drawn_words "$drawn" 8

xdotool key Escape
expect_exit_zero "$pid"
echo "tolvaruna ended with status 0"

home=$fixture/home
config=$fixture/config
mkdir "$home" "$config"
HOME=$home XDG_CONFIG_HOME=$config "$binary" &
pid=$!
window=$(find_window '^Tolvaruna$')
focus_window "$window"
click select-word-file
files=$(find_window '^Open$')
focus_window "$files"
xdotool key Escape
for _ in $(seq 100); do
    xdotool search --onlyvisible --name '^Open$' >/dev/null || break
    sleep 0.1
done
focus_window "$window"
xdotool key Escape
expect_exit_zero "$pid"
written=$(find "$home" "$config" -mindepth 1)
[ -z "$written" ] || fail "the program wrote into a fresh home or configuration folder: $written"
echo "no file written under the fresh home and configuration folder"
