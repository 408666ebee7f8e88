#!/usr/bin/env bash
# The built programs carry what the hardening asked for: a position
# independent executable, bound at load time (BIND_NOW) with its relocations
# read-only after (GNU_RELRO), the stack protector, and fortified libc calls.
# Usage: hardened_binaries.sh BINARY...
set -uo pipefail
failed=0
for binary in "$@"; do
    fail() {
        echo "FAIL ($binary): $*" >&2
        failed=1
    }
    readelf -h "$binary" | grep -q 'Type: *DYN' || fail "not a position independent executable"
    flags=$(readelf -d "$binary" | grep -E '\((FLAGS|FLAGS_1)\)')
    grep -q 'PIE' <<<"$flags" || fail "no PIE flag: $flags"
    grep -qE 'BIND_NOW|NOW' <<<"$flags" || fail "not bound now: $flags"
    readelf -lW "$binary" | grep -q 'GNU_RELRO' || fail "no GNU_RELRO segment"
    symbols=$(readelf --dyn-syms -W "$binary")
    grep -q '__stack_chk_fail' <<<"$symbols" || fail "no stack protector"
    grep -qE '__[a-z]+_chk\b' <<<"$(grep -v __stack_chk_fail <<<"$symbols")" || fail "no fortified libc call"
done
exit $failed
