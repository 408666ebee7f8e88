# Shell functions for the end-to-end tests: drive a real program's window on
# an X server with real key and mouse events (XTEST, through xdotool) and read
# what it shows back through the clipboard. Sourced, not run; the scripts
# restart themselves under xvfb-run with run_under_xvfb.

# Runs the calling script again under xvfb-run (a real X server, no window
# manager, a screen of E2E_SCREEN or 1280x1024x24) unless it already runs
# there: call as run_under_xvfb "$0" "$@".
run_under_xvfb() {
    if [ -z "${E2E_UNDER_XVFB:-}" ]; then
        # Without the session's desktop, Qt brings no platform theme and so
        # shows its own file dialog, which the scripts know how to drive.
        exec env -u XDG_CURRENT_DESKTOP -u DESKTOP_SESSION -u GNOME_DESKTOP_SESSION_ID -u KDE_FULL_SESSION \
            -u QT_QPA_PLATFORMTHEME E2E_UNDER_XVFB=1 xvfb-run -a -s "-screen 0 ${E2E_SCREEN:-1280x1024x24}" "$@"
    fi
}

# Fails the test with a message.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# The id of the first visible window whose title matches the pattern, waiting
# for it to appear (at most 20 s).
find_window() {
    local pattern=$1 id
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "$pattern" | head -n 1) ||
        fail "no window titled $pattern appeared"
    echo "$id"
}

# The main dialogs are 200 dialog units high; fermeda's progress window,
# titled as its main dialog is, far less.
main_dialog_height_floor=300

# The id of the visible main dialog titled by the pattern (at most 30 s): a
# scan that takes long, as on a loaded machine, shows the progress window
# first, and a test would drive that in its place.
find_main_dialog() {
    local pattern=$1 id height
    for _ in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name "$pattern" 2>/dev/null); do
            height=$(window_height "$id" 2>/dev/null) || continue
            if [ -n "$height" ] && [ "$height" -ge "$main_dialog_height_floor" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.1
    done
    fail "no main dialog titled $pattern appeared"
}

# Starts openbox, which frames windows and closes them by their close box
# (Alt+F4), and waits until it manages the screen; sets wm to its pid.
# The first key typed after it starts changes the keyboard map that the
# server reports, and openbox then grabs its keys afresh: an Alt+F4 that did
# so reached the window instead once in about 170 runs. A Shift typed here
# spends that change; a window opened later is mapped only after openbox has
# handled it, as it handles events in order.
start_window_manager() {
    openbox > /dev/null 2>&1 &
    wm=$!
    for _ in $(seq 100); do
        if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
            xdotool key shift
            return 0
        fi
        sleep 0.1
    done
}

# Height in pixels of a window.
window_height() {
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$1")"
    echo "$HEIGHT"
}

# Gives the window the keyboard focus (there is no window manager to do it).
focus_window() {
    xdotool windowfocus --sync "$1"
}

# Clicks at a point given in the template's dialog units: window, x, y, and
# the template's width and height in dialog units. The window's pixel size
# is the template's size converted, so the ratio maps units to pixels.
click_at_units() {
    local window=$1 x=$2 y=$3 template_cx=$4 template_cy=$5
    local WIDTH HEIGHT X Y SCREEN WINDOW
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove --window "$window" $((x * WIDTH / template_cx)) $((y * HEIGHT / template_cy))
    xdotool click 1
}

# What the focused control shows: select all, copy, read the clipboard. A
# sentinel put into the clipboard first tells when the program has copied.
copy_focused_text() {
    local sentinel="e2e-sentinel-$RANDOM$RANDOM" text
    printf '%s' "$sentinel" | xclip -selection clipboard -i
    xdotool key ctrl+a ctrl+c
    for _ in $(seq 100); do
        text=$(xclip -selection clipboard -o 2>/dev/null; printf x)
        text=${text%x}
        if [ "$text" != "$sentinel" ]; then
            printf '%s' "$text"
            return 0
        fi
        sleep 0.1
    done
    fail "the program put nothing into the clipboard"
}

# Saves the window's picture as a PNG.
screenshot() {
    import -window "$1" "$2" || fail "could not take a screenshot into $2"
    echo "screenshot: $2"
}

# Waits (at most 10 s) for the program to end and checks its status is 0.
expect_exit_zero() {
    local pid=$1 status
    for _ in $(seq 100); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && { kill "$pid"; fail "the program did not end"; }
    wait "$pid" && status=0 || status=$?
    [ "$status" = 0 ] || fail "the program ended with status $status"
}
