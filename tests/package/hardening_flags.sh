#!/usr/bin/env bash
# Which hardening options a build chooses: all of them for an optimised build
# without flags of the caller's, none for a Debug build, and none of those
# that the caller's CXXFLAGS or LDFLAGS already decide, either way.
# Usage: hardening_flags.sh PROBE_SOURCE_DIR HARDENING_MODULE SCRATCH_DIR
set -uo pipefail
probe=$1
module=$2
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch"
all="-fstack-protector-strong -fstack-clash-protection -D_FORTIFY_SOURCE=3 LINKER:-z,relro LINKER:-z,now pie=ON"
failed=0
# name | build type | CXXFLAGS | LDFLAGS | options chosen | options not chosen
while IFS='|' read -r name type cxxflags ldflags chosen not_chosen; do
    dir=$scratch/$name
    if ! env CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" cmake -S "$probe" -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE="$type" -DHARDENING_MODULE="$module" >"$dir.log" 2>&1; then
        echo "FAIL ($name): the probe does not configure: $(cat "$dir.log")" >&2
        failed=1
        continue
    fi
    IFS=';' read -ra got <"$dir/chosen.txt"
    for option in $chosen; do
        [[ " ${got[*]} " == *" $option "* ]] || { echo "FAIL ($name): $option not chosen: ${got[*]}" >&2; failed=1; }
    done
    for option in $not_chosen; do
        [[ " ${got[*]} " != *" $option "* ]] || { echo "FAIL ($name): $option chosen: ${got[*]}" >&2; failed=1; }
    done
done <<EOF_CASES
release-without-flags|Release|||$all|
relwithdebinfo-without-flags|RelWithDebInfo|||$all|
debug-is-not-hardened|Debug||||$all
caller-turns-stack-protector-off|Release|-fno-stack-protector||-fstack-clash-protection -D_FORTIFY_SOURCE=3|-fstack-protector-strong
caller-gives-stack-protector-all|Release|-fstack-protector-all||-D_FORTIFY_SOURCE=3|-fstack-protector-strong
caller-gives-its-fortify-level|Release|-O2 -D_FORTIFY_SOURCE=2||-fstack-protector-strong|-D_FORTIFY_SOURCE=3 -U_FORTIFY_SOURCE
caller-turns-stack-clash-off|Release|-fno-stack-clash-protection||-fstack-protector-strong|-fstack-clash-protection
caller-binds-lazily|Release||-Wl,-z,lazy|LINKER:-z,relro|LINKER:-z,now
caller-gives-debian-link-flags|Release||-Wl,-z,relro -Wl,-z,now|-fstack-protector-strong|LINKER:-z,relro LINKER:-z,now
caller-turns-pie-off|Release|-fno-pie|-no-pie|-fstack-protector-strong|pie=ON
EOF_CASES
exit $failed
