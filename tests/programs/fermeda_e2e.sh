#!/usr/bin/env bash
# End to end: the real fermeda, started in a fixture directory on a real X
# server without a window manager, shows a path of the fixture, an empty line
# and bytes that are in that file at some offset; Escape ends it with status 0.
# Usage: fermeda_e2e.sh FERMEDA_BINARY ARTIFACT_DIR
set -euo pipefail
source "$(dirname "$0")/x11_driver.sh"
run_under_xvfb "$0" "$@"
binary=$1
artifacts=$2

# Without links, as the program's working directory reports it.
work=$(cd "$(mktemp -d)" && pwd -P)
trap 'rm -rf "$work"' EXIT
fixture=$work/fixture
mkdir "$fixture"
# Nearly all bytes sit in one large file whose 511-byte windows are all
# different, so the offset of an excerpt can be found and its length checked.
# A position falls on a file boundary (an empty box) about once in 10^8 runs.
mkdir "$fixture/notes"
printf 'a small file\n' > "$fixture/notes/small.txt"
seq -f 'line %07g of the large fixture file' 0 29999 > "$fixture/large.txt"

cd "$fixture"
unset QT_QPA_PLATFORM
"$binary" &
pid=$!
window=$(find_window '^Fermeda$')
focus_window "$window"
mkdir -p "$artifacts"
screenshot "$window" "$artifacts/fermeda.png"

# Into the edit box with a real click (it covers the window's middle).
click_at_units "$window" 160 108 320 200
shown=$(copy_focused_text; printf x)
shown=${shown%x}

# The box shows the path, an empty line, then the excerpt; the copy joins
# lines with "\n".
path=${shown%%$'\n'*}
[ "$path" != "$shown" ] || fail "no line break after the path in: $shown"
rest=${shown#*$'\n'}
[ "${rest:0:1}" = $'\n' ] || fail "no empty line after the path $path"
excerpt=${rest:1}
case $path in
    "$fixture/large.txt" | "$fixture/notes/small.txt") ;;
    *) fail "the path $path is not a file of the fixture $fixture" ;;
esac
[ -n "$excerpt" ] || fail "the excerpt of $path is empty"
printf '%s' "$excerpt" > "$work/excerpt"
# A full excerpt may stand anywhere; a shorter one only where the file ends,
# or one byte before it (a position inside the last byte reads up to it).
# perl-base is essential on Debian; bash's own matching is too slow here.
offset=$(perl -e '
    local $/;
    open(my $f, "<", $ARGV[0]) or die; my $file = <$f>;
    open(my $e, "<", $ARGV[1]) or die; my $excerpt = <$e>;
    my $at = length($excerpt) == 511 ? index($file, $excerpt) : rindex($file, $excerpt);
    my $after = length($file) - $at - length($excerpt);
    print $at >= 0 && (length($excerpt) == 511 || $after <= 1) ? $at : -1;
' "$path" "$work/excerpt")
[ "$offset" -ge 0 ] || fail "the ${#excerpt}-byte excerpt is not at an offset of $path where it could start: $excerpt"
echo "shown: $path, ${#excerpt} bytes from offset $offset"

xdotool key Escape
expect_exit_zero "$pid"
echo "fermeda ended with status 0"
