#!/usr/bin/env bash
# In a terminal the program puts the terminal back as it found it on every
# way out: SIGINT, SIGTERM and SIGHUP end it by that signal with the
# terminal's settings as they were; Ctrl+Z stops it with the settings as
# they were and the screen given back; after fg it draws its dialog
# again and Escape ends it with status 0.
# Usage: terminal_restore_e2e.sh TOLVARUNA_BINARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
binary=$1
trap 'tmux_stop' EXIT

program_pid() {
    local shell
    shell=$(tmux_cmd display -p -t e2e '#{pane_pid}')
    pgrep -P "$shell" -f "$binary" | head -n 1
}

# Outside a UTF-8 locale only ASCII shows: a control character as a caret
# and its letter, a byte beyond ASCII as its code, never the raw byte.
# (The renderer is the same; this run only looks at the file-open dialog.)
scratch=$(mktemp -d)
touch "$scratch/caf$(printf '\xC3\xA9').txt" "$scratch/latin$(printf '\xE9').txt" "$scratch/esc$(printf '\033')[1m.txt"
E2E_LOCALE=C tmux_start 100 40 "$scratch" "$binary" --terminal
wait_for "PRESS"
keys Tab Tab Enter
wait_for "caf<C3><A9>.txt"
wait_for "latin<E9>.txt"
wait_for "esc^[[1m.txt"
keys Escape Escape
expect_clean_exit
echo "C locale: caf<C3><A9>.txt, latin<E9>.txt, esc^[[1m.txt"
tmux_stop
rm -rf "$scratch"

for signal in INT TERM HUP; do
    tmux_start 100 40 /tmp "$binary" --terminal
    wait_for "PRESS"
    kill "-$signal" "$(program_pid)"
    for _ in $(seq 100); do
        [ -e "$tmux_dir/status" ] && break
        sleep 0.1
    done
    status=$(cat "$tmux_dir/status" 2>/dev/null) || fail "SIG$signal did not end the program"
    [ "$status" = $((128 + $(kill -l "$signal"))) ] || fail "SIG$signal ended it with status $status"
    same_terminal_settings "$tmux_dir/stty.after" || fail "SIG$signal left the terminal's settings changed"
    echo "SIG$signal: status $status, the terminal as it was"
    tmux_stop
done

E2E_JOB_CONTROL=1 tmux_start 100 40 /tmp "$binary" --terminal
wait_for "PRESS"
pid=$(program_pid)
keys C-z
wait_gone "PRESS"
tmux_wait_stopped
[[ $(ps -o stat= -p "$pid") == T* ]] || fail "Ctrl+Z did not stop the program"
same_terminal_settings "$tmux_dir/stty.stopped" || fail "the stopped program left the terminal's settings changed"
tmux_continue
wait_for "PRESS"
wait_for "Max Number"
echo "Ctrl+Z: stopped with the terminal as it was; continued and drawn again"
keys Escape
expect_clean_exit
echo "tolvaruna ended with status 0, the terminal as it was"
