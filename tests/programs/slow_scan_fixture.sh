# For the progress window's end-to-end tests: a fixture whose scan the
# preloaded hook (slow_listing.cpp) slows, and the sanitizer's consent to
# that hook. Sourced, not run.

source "$(dirname "${BASH_SOURCE[0]}")/excerpt_check.sh"

# Four nested directories with a file each under DIR/fixture, so that no two
# listings can overlap: the scan takes at least two slowed reads per
# directory, one after the other.
make_slow_scan_fixture() {
    local dir
    mkdir -p "$1/fixture/a/b/c"
    for dir in "$1/fixture" "$1/fixture/a" "$1/fixture/a/b" "$1/fixture/a/b/c"; do
        write_large_file "$dir/file.txt"
    done
}

# AddressSanitizer wants its runtime first among the libraries; the hook
# comes before it.
preload_asan_options=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
