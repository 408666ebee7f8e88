#!/usr/bin/env bash
# Installs the whole project into an empty prefix and checks what a desktop
# and man read from it: each manual page renders without a warning of groff
# and gives man's index its NAME line; appstreamcli compose makes a catalog
# of both programs, each with its icon, and reports no error or warning.
# Usage: installed_files.sh BUILD_DIR PREFIX
set -uo pipefail
build=$1
prefix=$2
rm -rf "$prefix"
cmake --install "$build" --prefix "$prefix/usr" >/dev/null || { echo "FAIL: cmake --install" >&2; exit 1; }
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

# name | the NAME line man's index should hold
while IFS='|' read -r page whatis; do
    file=$prefix/usr/share/man/man1/$page.1.gz
    [ -f "$file" ] || { fail "missing $file"; continue; }
    warnings=$(zcat "$file" | LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$warnings" ] || fail "$page.1: groff says: $warnings"
    index=$(lexgrog "$file" 2>&1)
    [ "$index" = "$file: \"$whatis\"" ] || fail "$page.1: lexgrog says: $index"
    # man itself, through its own preprocessing, on the installed file.
    rendered=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
    [ -z "$rendered" ] || fail "$page.1: man -l says: $rendered"
done <<'EOF_PAGES'
fermeda|fermeda - show an excerpt of a file picked by chance below the current folder
tolvaruna|tolvaruna - draw a number or a word from word files by chance
EOF_PAGES

catalog=$prefix/compose
report=$(appstreamcli compose --no-net --no-color --print-report=full --origin=fermeda \
    --result-root="$catalog" --hints-dir="$catalog/hints" "$prefix" 2>&1)
status=$?
[ "$status" = 0 ] || fail "appstreamcli compose ended with status $status: $report"
if grep -qE '^ *[EW]: ' <<<"$report"; then
    fail "appstreamcli compose reports: $report"
fi
xml=$(zcat "$catalog/usr/share/swcatalog/xml/fermeda.xml.gz" 2>/dev/null)
for id in org.fermeda.Fermeda org.fermeda.Tolvaruna; do
    grep -q "<id>$id</id>" <<<"$xml" || fail "the catalog lists no $id"
    grep -q "<icon type=\"cached\" width=\"64\" height=\"64\">$id.png</icon>" <<<"$xml" ||
        fail "the catalog has no 64x64 icon of $id"
done
exit $failed
