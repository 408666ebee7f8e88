#!/usr/bin/env bash
# End to end in a terminal: the real tolvaruna in a tmux pane with
# --terminal, where a display answers too (Xvfb). A press after entering 20
# gives a number from 1 to 20; a refused Max Number brings the framework's
# message; F10 opens the system menu and its About box; a word file chosen
# in the terminal's file-open dialog gives words of that file; Escape ends it
# with status 0 and the terminal's settings as they were.
# Usage: tolvaruna_terminal_e2e.sh TOLVARUNA_BINARY
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
source "$(dirname "$0")/word_check.sh"
run_under_xvfb "$0" "$@"
source "$(dirname "$0")/tmux_driver.sh"
binary=$1

fixture=$(mktemp -d)
trap 'tmux_stop; rm -rf "$fixture"' EXIT
make_word_fixture "$fixture"
touch "$fixture/caf$(printf '\xC3\xA9').txt" "$fixture/odd$(printf '\xFF').txt"

E2E_DISPLAY=$DISPLAY tmux_start 100 40 "$fixture" "$binary" --terminal
wait_for "PRESS"
wait_for "[100109"

# The Result box as a person reads it: the last box on the "Max Number" row.
shown_result() {
    tmux_screen | grep -F "Max Number" | grep -o '\[[^]]*\]' | tail -n 1 | tr -d '[] '
}

# The focus starts on PRESS; the tab order is PRESS, text, Select Word File,
# Max Number, Result, the spare box. Copying the Result box after a press
# also tells when the press has been handled.
keys Tab Tab Tab
keys 20
keys BTab BTab BTab
for press in 1 2 3 4 5; do
    keys Space Tab Tab Tab Tab
    value=$(copied_text)
    keys BTab BTab BTab BTab
    [[ $value =~ ^[0-9]+$ ]] && [ "$value" -ge 1 ] && [ "$value" -le 20 ] ||
        fail "press $press after entering 20 gave \"$value\""
    [ "$(shown_result)" = "$value" ] || fail "the Result box shows \"$(shown_result)\", not $value"
    echo "press $press: $value"
done

keys Tab Tab Tab
keys abc Enter
wait_for "Please enter an integer."
keys Enter
wait_gone "Please enter an integer."
keys C-a 20 BTab BTab BTab

keys F10
wait_for "About Tolvaruna..."
keys Down Down Enter
wait_for "Tolvaruna Version 1.0"
keys Enter
wait_gone "Tolvaruna Version 1.0"

keys Tab Tab Enter
wait_for "Look in: $fixture"
tmux_screen | grep -qF "words.txt" || fail "the file-open dialog does not list words.txt"
# In a UTF-8 locale UTF-8 shows as text, an invalid byte as U+FFFD.
tmux_screen | grep -qF "caf$(printf '\xC3\xA9').txt" || fail "the file-open dialog does not show café.txt as text"
tmux_screen | grep -qF "odd$(printf '\xEF\xBF\xBD').txt" || fail "the file-open dialog does not show the invalid byte as U+FFFD"
! tmux_screen | grep -qF "other.dat" || fail "the file-open dialog lists other.dat under *.Txt"
keys words.txt Enter
wait_gone "Look in:"
keys BTab BTab
for _ in $(seq 8); do
    keys Space
done
keys Tab
drawn=$(copied_text)
check_drawn_words "$drawn" 8
tmux_screen | grep -qF -- "${drawn:0:20}" || fail "the pane does not show the drawn words"

keys Escape
expect_clean_exit
echo "tolvaruna ended with status 0, the terminal as it was"
