# Shell functions for the end-to-end tests in a terminal: run a real program
# in a pane of a private tmux server with no display, send it keys as a
# person types them, and read what the pane shows. Sourced, not run.
# tmux_start and the scripts' own trap tmux_stop.

# Fails the test with a message and the pane as it was.
fail() {
    echo "FAIL: $*" >&2
    if [ -n "${tmux_socket:-}" ]; then
        echo "--- pane:" >&2
        tmux_screen >&2 || true
    fi
    exit 1
}

tmux_cmd() {
    tmux -S "$tmux_socket" "$@"
}

# Starts the program in a COLUMNS x ROWS pane, in directory DIR, without a
# display, and with DISPLAY=$E2E_DISPLAY when that is set; in the locale
# $E2E_LOCALE, C.UTF-8 unless set. What the terminal
# settings were before and after and the program's status land in
# $tmux_dir: stty.before, stty.after, status. With E2E_JOB_CONTROL=1 the
# shell runs it as a job, as an interactive shell does, so that Ctrl+Z
# stops it: then the settings while stopped land in stty.stopped, and
# tmux_continue brings it back (fg).
# Usage: tmux_start COLUMNS ROWS DIR PROGRAM [ARGS...]
tmux_start() {
    local columns=$1 rows=$2 dir=$3
    shift 3
    tmux_dir=$(mktemp -d)
    tmux_socket=$tmux_dir/socket
    local display=
    [ -n "${E2E_DISPLAY:-}" ] && display="DISPLAY=$(printf %q "$E2E_DISPLAY")"
    cat > "$tmux_dir/run" <<RUN
cd $(printf %q "$dir") || exit 1
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
export LC_ALL=$(printf %q "${E2E_LOCALE:-C.UTF-8}")
stty -a > $(printf %q "$tmux_dir/stty.before")
$([ "${E2E_JOB_CONTROL:-0}" = 1 ] && echo 'set -m')
env $display $(printf '%q ' "$@")
status=\$?
while [ \$status = $((128 + 20)) ] && [ "${E2E_JOB_CONTROL:-0}" = 1 ]; do
    stty -a > $(printf %q "$tmux_dir/stty.stopped")
    until [ -e $(printf %q "$tmux_dir/continue") ]; do sleep 0.1; done
    rm $(printf %q "$tmux_dir/continue") $(printf %q "$tmux_dir/stty.stopped")
    fg
    status=\$?
done
echo \$status > $(printf %q "$tmux_dir/status.part")
stty -a > $(printf %q "$tmux_dir/stty.after")
mv $(printf %q "$tmux_dir/status.part") $(printf %q "$tmux_dir/status")
exec sleep 600
RUN
    # Copies by OSC 52 land in tmux's paste buffers.
    tmux_cmd -f /dev/null new-session -d -x "$columns" -y "$rows" -s e2e "bash $(printf %q "$tmux_dir/run")" \; \
        set-option -g set-clipboard on ||
        fail "tmux did not start"
}

# Waits for the stopped job's settings, then has the shell continue it.
tmux_wait_stopped() {
    for _ in $(seq 300); do
        [ -s "$tmux_dir/stty.stopped" ] && return 0
        sleep 0.1
    done
    fail "the program was not stopped"
}

tmux_continue() {
    touch "$tmux_dir/continue"
}

tmux_stop() {
    [ -n "${tmux_socket:-}" ] && tmux_cmd kill-server 2>/dev/null
    [ -n "${tmux_dir:-}" ] && rm -rf "$tmux_dir"
    return 0
}

# The pane as text, one line per row.
tmux_screen() {
    tmux_cmd capture-pane -p -t e2e
}

# Keys in tmux's names (Tab, BTab, Enter, Escape, M-Space, F10, C-a) or text.
keys() {
    tmux_cmd send-keys -t e2e "$@"
}

# Waits (at most 30 s) until the pane shows the text (a fixed string).
wait_for() {
    local text=$1
    for _ in $(seq 300); do
        tmux_screen | grep -qF -- "$text" && return 0
        sleep 0.1
    done
    fail "the pane never showed \"$text\""
}

# Waits (at most 30 s) until the pane shows the text with no progress window
# over it: a scan that takes long, as on a loaded machine, shows that window
# first, and keys meant for the dialog behind it would reach the window.
wait_for_dialog() {
    local text=$1 screen
    for _ in $(seq 300); do
        screen=$(tmux_screen)
        if grep -qF -- "$text" <<< "$screen" && ! grep -qF -- "[ Cancel ]" <<< "$screen"; then
            return 0
        fi
        sleep 0.1
    done
    fail "the pane never showed \"$text\" without the progress window"
}

# Waits until the pane no longer shows the text.
wait_gone() {
    local text=$1
    for _ in $(seq 300); do
        tmux_screen | grep -qF -- "$text" || return 0
        sleep 0.1
    done
    fail "the pane still shows \"$text\""
}

# What the program copied last (Ctrl+A, Ctrl+C in a box): the paste buffer.
# A sentinel buffer set first tells when the copy came.
copied_text() {
    local sentinel="e2e-sentinel-$RANDOM$RANDOM" text
    tmux_cmd set-buffer -- "$sentinel"
    keys C-a C-c
    for _ in $(seq 300); do
        text=$(tmux_cmd show-buffer; printf x)
        text=${text%x}
        if [ "$text" != "$sentinel" ]; then
            printf '%s' "$text"
            return 0
        fi
        sleep 0.1
    done
    fail "the program copied nothing"
}

# Waits (at most 30 s) for the program to end; checks its status is 0 and
# that the terminal's settings are as they were before it started.
expect_clean_exit() {
    for _ in $(seq 300); do
        [ -e "$tmux_dir/status" ] && break
        sleep 0.1
    done
    [ -e "$tmux_dir/status" ] || fail "the program did not end"
    local status
    status=$(cat "$tmux_dir/status")
    [ "$status" = 0 ] || fail "the program ended with status $status"
    for _ in $(seq 50); do
        [ -s "$tmux_dir/stty.after" ] && break
        sleep 0.1
    done
    same_terminal_settings "$tmux_dir/stty.after" || fail "the terminal's settings changed"
}

# Whether the settings in the file (stty -a) are those from before the start.
# The window's size is the pane's, not the program's, and is left out.
same_terminal_settings() {
    diff <(sed 's/rows [0-9]*; columns [0-9]*;//' "$tmux_dir/stty.before") \
        <(sed 's/rows [0-9]*; columns [0-9]*;//' "$1") >&2
}
