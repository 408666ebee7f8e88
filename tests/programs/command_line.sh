#!/usr/bin/env bash
# The real binary's --help, --version and unknown options: what goes to which
# stream and the status. Run without a display in an empty folder, so a
# program that went on to open its window or scan would say that no
# display answers and end with status 1 instead.
# Usage: command_line.sh NAME BINARY DESKTOP_ENTRY VERSION
set -uo pipefail
name=$1
binary=$2
entry=$3
version=$4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/cwd"
# The usage says what the program does as its desktop entry does.
summary="$(sed -n 's/^Comment=//p' "$entry")."
# fermeda takes the folder to start in; tolvaruna takes no argument.
operand=
[ "$name" = fermeda ] && operand=" [DIR]"
usage_head="Usage: $name [--terminal]$operand
       $name --help | --version
$summary"

failed=0
fail() {
    echo "FAIL ($case): $*" >&2
    failed=1
}
run() {
    (cd "$scratch/cwd" && timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" "$@") \
        >"$scratch/stdout" 2>"$scratch/stderr"
    status=$?
    stdout=$(cat "$scratch/stdout")
    stderr=$(cat "$scratch/stderr")
}

# name | arguments | status | what stdout holds | what stderr holds
# (usage: opens with the usage head; empty; or the exact text)
while IFS='|' read -r case args want_status want_stdout want_stderr; do
    read -ra argv <<<"$args"
    want_stdout=${want_stdout//@VERSION@/$version}
    run "${argv[@]}"
    [ "$status" = "$want_status" ] || fail "status $status, not $want_status"
    for stream in stdout stderr; do
        if [ "$stream" = stdout ]; then got=$stdout want=$want_stdout; else got=$stderr want=$want_stderr; fi
        case $want in
            usage) [[ $got == "$usage_head"$'\n\n'*--help* ]] || fail "$stream is not the usage: $got" ;;
            empty) [ -z "$got" ] || fail "$stream is not empty: $got" ;;
            unknown:*)
                [[ $got == "$name: unknown option '${want#unknown:}'"$'\n'"$usage_head"* ]] ||
                    fail "$stream does not name the option and show the usage: $got" ;;
            *) [ "$got" = "$want" ] || fail "$stream is \"$got\", not \"$want\"" ;;
        esac
    done
done <<EOF_CASES
help|--help|0|usage|empty
help-short|-h|0|usage|empty
help-after-ignored-arguments|words.txt - --help|0|usage|empty
version|--version|0|$name @VERSION@|empty
unknown-long-option|--bogus|2|empty|unknown:--bogus
unknown-short-option|-x|2|empty|unknown:-x
unknown-option-before-help|--bogus --help|2|empty|unknown:--bogus
EOF_CASES

# An answer that cannot be written is no success.
case=help-to-a-full-disk
(cd "$scratch/cwd" && env -u DISPLAY -u WAYLAND_DISPLAY "$binary" --help >/dev/full 2>/dev/null)
status=$?
[ "$status" = 1 ] || fail "status $status, not 1"

# The usage lists the window's keys.
case=help-lists-keys
run --help
[[ $stdout == *$'\nKeys:\n'*Escape*Tab*Shift+F10* ]] || fail "the usage lists no keys: $stdout"

if [ "$name" != fermeda ]; then
    # Plain arguments are ignored: the program goes on to look for a display.
    case=plain-argument-ignored
    run words.txt
    if [ "$status" != 1 ] || [[ $stderr != "$name: no graphical display answers"* ]]; then
        fail "status $status, stderr \"$stderr\": the argument was not ignored"
    fi
    exit $failed
fi

# fermeda's folder: one that can be entered lets it go on to look for a
# display; one that cannot gets a line naming it and why, and status 2.
mkdir "$scratch/cwd/folder" "$scratch/cwd/-dashed" "$scratch/cwd/locked"
touch "$scratch/cwd/file"
chmod 0300 "$scratch/cwd/locked"
# name | arguments | status | stderr (exact, or starting with the text before *)
while IFS='|' read -r case args want_status want_stderr; do
    read -ra argv <<<"$args"
    run "${argv[@]}"
    [ "$status" = "$want_status" ] || fail "status $status, not $want_status; stderr \"$stderr\""
    [[ $stderr == $want_stderr ]] || fail "stderr is \"$stderr\", not \"$want_stderr\""
    [ -z "$stdout" ] || fail "stdout is not empty: $stdout"
done <<EOF_FOLDERS
folder-entered|folder|1|$name: no graphical display answers*
folder-after-option|--terminal folder|1|$name: --terminal needs standard input and output to be a terminal
dashed-folder-after-double-dash|-- -dashed|1|$name: no graphical display answers*
missing-folder|no-such-folder|2|$name: cannot start in 'no-such-folder': No such file or directory
file-as-folder|file|2|$name: cannot start in 'file': Not a directory
two-folders|folder folder|2|$name: one folder at most, not also 'folder'*Usage:*
EOF_FOLDERS

# A folder that cannot be listed: as nobody, for root lists every folder.
case=unlistable-folder
as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
chmod 0777 "$scratch" "$scratch/cwd"
(cd "$scratch/cwd" && timeout 10 env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "${as_user[@]}" "$binary" locked) \
    >"$scratch/stdout" 2>"$scratch/stderr"
status=$?
stderr=$(cat "$scratch/stderr")
[ "$status" = 2 ] && [ "$stderr" = "$name: cannot start in 'locked': Permission denied" ] ||
    fail "status $status, stderr \"$stderr\""
exit $failed
