#!/usr/bin/env bash
# What a person sees in the shell after the program, run from an
# interactive shell in a tmux pane: after Ctrl+Z, output in between, fg and
# the way out (Escape, or SIGTERM after a stop and continue), the shell's
# lines stand in order, none overwritten, each prompt below what came
# before; and after resizes nothing of the dialog stays on the main screen.
# Usage: terminal_main_screen_e2e.sh TOLVARUNA_BINARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
binary=$1
trap 'tmux_stop' EXIT

# An interactive shell with a short prompt in an 80 x 25 pane; the program
# is ./tolvaruna there, so that no line of the shell wraps.
start_shell() {
    tmux_dir=$(mktemp -d)
    tmux_socket=$tmux_dir/socket
    ln -s "$(realpath "$binary")" "$tmux_dir/tolvaruna"
    tmux_cmd -f /dev/null new-session -d -x 80 -y 25 -s e2e \
        "cd $(printf %q "$tmux_dir") && env -i TERM=screen PATH=/usr/bin:/bin LC_ALL=C.UTF-8 LSAN_OPTIONS=$(printf %q "${LSAN_OPTIONS:-}") PS1='prompt\$ ' bash --norc --noprofile -i" ||
        fail "tmux did not start"
    wait_for 'prompt$'
}

program_pid() {
    pgrep -P "$(tmux_cmd display -p -t e2e '#{pane_pid}')" | head -n 1
}

# The pane and everything scrolled off it, empty lines left out.
main_screen() {
    tmux_cmd capture-pane -p -S - -t e2e | grep -v '^ *$' | tr -s ' '
}

# Waits until the last lines of the main screen are the texts given.
wait_for_last_line() {
    local wanted
    wanted=$(printf '%s\n' "$@")
    for _ in $(seq 300); do
        [ "$(main_screen | tail -n $#)" = "$wanted" ] && return 0
        sleep 0.1
    done
    fail "the last lines never became \"$*\""
}

expect_main_screen() {
    local expected=$1 what=$2 seen
    seen=$(main_screen)
    if [ "$seen" != "$expected" ]; then
        echo "--- expected:" >&2
        echo "$expected" >&2
        fail "$what"
    fi
}

start_shell
keys 'echo before-start' Enter
wait_for_last_line 'before-start' 'prompt$'
keys './tolvaruna --terminal' Enter
wait_for "PRESS"
tmux_cmd resize-window -t e2e -x 120 -y 50
wait_for "Max Number"
keys C-z
wait_for "Stopped"
wait_for_last_line '[1]+ Stopped ./tolvaruna --terminal' 'prompt$'
keys 'echo while-stopped' Enter
wait_for_last_line 'while-stopped' 'prompt$'
keys 'fg' Enter
wait_for "PRESS"
tmux_cmd resize-window -t e2e -x 100 -y 30
sleep 0.5
wait_for "PRESS"
keys Escape
wait_for_last_line 'prompt$'
keys 'echo after-exit' Enter
wait_for_last_line 'after-exit' 'prompt$'
expect_main_screen 'prompt$ echo before-start
before-start
prompt$ ./tolvaruna --terminal
[1]+ Stopped ./tolvaruna --terminal
prompt$ echo while-stopped
while-stopped
prompt$ fg
./tolvaruna --terminal
prompt$ echo after-exit
after-exit
prompt$' "after Ctrl+Z, fg, resizes and Escape the shell's lines are not as they were printed"
echo "Ctrl+Z, fg, resizes, Escape: the shell's lines in order, nothing of the dialog left"
tmux_stop

start_shell
keys './tolvaruna --terminal' Enter
wait_for "PRESS"
pid=$(program_pid)
kill -TSTP "$pid"
wait_for_last_line '[1]+ Stopped ./tolvaruna --terminal' 'prompt$'
keys 'echo while-stopped' Enter
wait_for_last_line 'while-stopped' 'prompt$'
keys 'fg' Enter
wait_for "PRESS"
tmux_cmd resize-window -t e2e -x 90 -y 40
sleep 0.5
wait_for "PRESS"
kill -TERM "$pid"
wait_for_last_line 'Terminated' 'prompt$'
expect_main_screen 'prompt$ ./tolvaruna --terminal
[1]+ Stopped ./tolvaruna --terminal
prompt$ echo while-stopped
while-stopped
prompt$ fg
./tolvaruna --terminal
Terminated
prompt$' "after SIGTSTP, fg, a resize and SIGTERM the shell's lines are not as they were printed"
echo "SIGTSTP, fg, a resize, SIGTERM: the shell's lines in order, nothing of the dialog left"
