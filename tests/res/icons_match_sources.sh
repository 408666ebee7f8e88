#!/usr/bin/env bash
# The committed hicolor PNGs are what res/make-icons makes from the XPM
# pictures and the SVGs today, pixel for pixel: an edited picture whose PNGs
# were not made again fails here.
# Usage: icons_match_sources.sh RES_DIR
set -uo pipefail
res=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bash "$res/make-icons" "$scratch" || exit 1
failed=0
for made in "$scratch"/*/icons/*.png; do
    committed=$res/${made#"$scratch"/}
    if [ ! -f "$committed" ]; then
        echo "FAIL: $committed is not committed" >&2
        failed=1
        continue
    fi
    # compare prints the number of pixels that differ.
    differing=$(compare -metric AE "$committed" "$made" null: 2>&1)
    if [ "$differing" != 0 ]; then
        echo "FAIL: $committed differs from what make-icons makes ($differing pixels)" >&2
        failed=1
    fi
done
exit $failed
