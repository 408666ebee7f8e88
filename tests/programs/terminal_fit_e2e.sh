#!/usr/bin/env bash
# End to end: the real programs in an 80 x 25 tmux pane show their whole
# dialog, frame included, with every control, and still do after Tab has
# been through every control; "Select Word File" shows as a button.
# Usage: terminal_fit_e2e.sh FERMEDA_BINARY TOLVARUNA_BINARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
source "$(dirname "$0")/excerpt_check.sh"
fermeda=$1
tolvaruna=$2
fixture=$(mktemp -d)
trap 'tmux_stop; rm -rf "$fixture"' EXIT
write_large_file "$fixture/only.txt"

# The pane's first and last rows are the frame's top and bottom edges,
# every row between starts and ends with its sides, and each pattern
# (an extended regular expression) shows on some row.
expect_whole_dialog() {
    local what=$1 screen
    shift
    screen=$(tmux_screen)
    [[ $(sed -n 1p <<< "$screen") == ┌* ]] || fail "$what: no top-left corner"
    [[ $(sed -n 1p <<< "$screen") == *"[x]┐" ]] || fail "$what: no close box and top-right corner"
    [[ $(sed -n 25p <<< "$screen") == └*┘ ]] || fail "$what: no bottom edge"
    sed -n 2,24p <<< "$screen" | grep -qv '^│.*│$' && fail "$what: a side is missing"
    for pattern in "$@"; do
        grep -qE -- "$pattern" <<< "$screen" || fail "$what: \"$pattern\" is not shown"
    done
    return 0
}

cursor_at() {
    tmux_cmd display -p -t e2e '#{cursor_x},#{cursor_y}'
}

# Tab, and the wait until the cursor has moved on to the next control.
tab() {
    local before
    before=$(cursor_at)
    keys Tab
    for _ in $(seq 100); do
        [ "$(cursor_at)" != "$before" ] && return 0
        sleep 0.05
    done
    fail "Tab did not move the cursor"
}

tmux_start 80 25 "$fixture" "$tolvaruna" --terminal
wait_for "PRESS"
expect_whole_dialog "tolvaruna" 'Tolvaruna' 'Max Number' '\[100109 *\]' '\[1 *\]' '\[ *PRESS *\]' \
    '\[Select Word File\]' '│ ┌─+┐ │' '│ └─+┘ │'
for i in 1 2 3 4 5 6 7; do
    tab
    expect_whole_dialog "tolvaruna after $i Tab" 'Max Number' '\[ *PRESS *\]' '\[Select Word File\]' '│ └─+┘ │'
done
keys Escape
expect_clean_exit
echo "tolvaruna: whole at 80 x 25, also after Tab through every control"
tmux_stop

tmux_start 80 25 "$fixture" "$fermeda" --terminal
wait_for "only.txt"
expect_whole_dialog "fermeda" 'Fermeda' '\[> +OK +<\]' 'only\.txt' '│  └─+┘  │'
for i in 1 2 3; do
    tab
    expect_whole_dialog "fermeda after $i Tab" '\[> +OK +<\]' 'only\.txt'
done
keys Escape
expect_clean_exit
echo "fermeda: whole at 80 x 25, also after Tab through every control"
