# The excerpt picker's fixture and the check of what it shows, for its
# end-to-end tests on a display and in a terminal. Sourced, not run; the
# caller defines fail.

# Writes a file of about 1 MB whose 511-byte windows are all different. The
# picker shows an empty box when its position falls on a file boundary, once
# in 16 times as many runs as the tree has bytes, per boundary: a test that
# waits for a path wants its tree's bytes in files this large.
write_large_file() {
    seq -f 'line %07g of the large fixture file' 0 29999 > "$1"
}

# Fills the directory: nearly all bytes sit in one large file, so the offset
# of an excerpt can be found and its length checked. A position falls on a
# file boundary about once in 10^8 runs.
make_excerpt_fixture() {
    local fixture=$1
    mkdir "$fixture/notes"
    printf 'a small file\n' > "$fixture/notes/small.txt"
    write_large_file "$fixture/large.txt"
}

# Checks the box's text (lines joined by "\n"): a path of the fixture, an
# empty line, then bytes of that file at an offset where they can start.
# Usage: check_excerpt_text TEXT FIXTURE SCRATCH_DIR
check_excerpt_text() {
    local shown=$1 fixture=$2 scratch=$3 path rest excerpt offset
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
    printf '%s' "$excerpt" > "$scratch/excerpt"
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
    ' "$path" "$scratch/excerpt")
    [ "$offset" -ge 0 ] || fail "the ${#excerpt}-byte excerpt is not at an offset of $path where it could start: $excerpt"
    echo "shown: $path, ${#excerpt} bytes from offset $offset"
}
