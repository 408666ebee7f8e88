#!/usr/bin/env bash
# fermeda where no thread can be started (RLIMIT_NPROC of 1, as nobody when
# run as root, whom the limit does not bind): the scan runs without its
# worker and without a progress window, the dialog shows an excerpt of the
# fixture, and Escape ends it with status 0. In a terminal (a tmux pane).
# Usage: fermeda_without_threads_e2e.sh FERMEDA_BINARY
set -euo pipefail
source "$(dirname "$0")/tmux_driver.sh"
source "$(dirname "$0")/excerpt_check.sh"
binary=$1

work=$(cd "$(mktemp -d)" && pwd -P)
trap 'tmux_stop; rm -rf "$work"' EXIT
chmod 755 "$work"
fixture=$work/fixture
mkdir "$fixture"
make_excerpt_fixture "$fixture"
chmod -R a+rX "$fixture"
# LeakSanitizer checks at the end from a thread of its own, which the limit
# refuses too.
grep -q libasan <(ldd "$binary") && export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)

tmux_start 100 40 "$fixture" "${as_user[@]}" prlimit --nproc=1 "$binary" --terminal
wait_for "Fermeda"
keys Tab
shown=$(copied_text; printf x)
shown=${shown%x}
check_excerpt_text "$shown" "$fixture" "$work"
keys Escape
expect_clean_exit
echo "without threads: the excerpt of ${shown%%$'\n'*} showed, and Escape ended fermeda with status 0"
