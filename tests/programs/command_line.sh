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
usage_head="Usage: $name [--terminal]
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

# Plain arguments are ignored: the program goes on to look for a display.
case=plain-argument-ignored
run words.txt
if [ "$status" != 1 ] || [[ $stderr != "$name: no graphical display answers"* ]]; then
    fail "status $status, stderr \"$stderr\": the argument was not ignored"
fi
exit $failed
