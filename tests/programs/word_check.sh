# The drawer's word-file fixture and the check of the words it drew, for its
# end-to-end tests on a display and in a terminal. Sourced, not run; the
# caller defines fail.

# The distinct words of words.txt, between blanks.
fixture_words=" apple banana cherry date-plum elderberry fig "

# Fills the directory: words.txt, and other.dat, which "*.Txt" does not offer.
make_word_fixture() {
    printf 'apple banana, cherry\ndate-plum elderberry\n(fig) apple\n' > "$1/words.txt"
    printf 'not offered\n' > "$1/other.dat"
}

# Checks that the text holds COUNT words, each a word of words.txt.
# Usage: check_drawn_words TEXT COUNT
check_drawn_words() {
    local drawn=$1 expected=$2 count=0 word
    for word in $drawn; do
        [[ $fixture_words == *" $word "* ]] || fail "\"$word\" is not a word of words.txt (text: $drawn)"
        count=$((count + 1))
    done
    [ "$count" = "$expected" ] || fail "$expected presses gave $count words: $drawn"
    echo "drawn: $drawn"
}
