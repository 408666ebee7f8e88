#!/usr/bin/env bash
# Builds the Debian package with cpack and checks it: lintian reports no
# error and no warning; its files are exactly the programs, their desktop
# entries, icons, metainfo and manual pages, and the copyright file and
# changelog; its dependencies are computed from the binaries.
# Usage: deb_package.sh BUILD_DIR OUT_DIR ICON_SIZES(;-separated)
set -uo pipefail
build=$1
out=$2
IFS=';' read -ra sizes <<<"$3"
rm -rf "$out"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out.log" 2>&1 ||
    { cat "$out.log" >&2; echo "FAIL: cpack" >&2; exit 1; }
debs=("$out"/*.deb)
if [ ${#debs[@]} != 1 ] || [ ! -f "${debs[0]}" ]; then
    echo "FAIL: cpack made ${debs[*]}" >&2
    exit 1
fi
deb=${debs[0]}
failed=0
fail() {
    echo "FAIL: $*" >&2
    failed=1
}

expected=(usr/bin/fermeda usr/bin/tolvaruna
    usr/share/man/man1/fermeda.1.gz usr/share/man/man1/tolvaruna.1.gz
    usr/share/doc/fermeda-tolvaruna/copyright usr/share/doc/fermeda-tolvaruna/changelog.gz)
for id in org.fermeda.Fermeda org.fermeda.Tolvaruna; do
    expected+=("usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml"
        "usr/share/icons/hicolor/scalable/apps/$id.svg")
    for size in "${sizes[@]}"; do
        expected+=("usr/share/icons/hicolor/${size}x$size/apps/$id.png")
    done
done
# Regular files only, as "mode path" without the leading "./".
contents=$(dpkg-deb --contents "$deb" | awk '$1 ~ /^-/ { sub(/^\.\//, "", $6); print $1, $6 }' | sort)
want=$(for path in "${expected[@]}"; do
    case $path in
        usr/bin/*) echo "-rwxr-xr-x $path" ;;
        *) echo "-rw-r--r-- $path" ;;
    esac
done | sort)
[ "$contents" = "$want" ] || fail "the package's files differ from the expected ones:
$(diff <(echo "$want") <(echo "$contents"))"

depends=$(dpkg-deb --field "$deb" Depends)
for package in libc6 libqt6core6 libqt6gui6 libqt6widgets6 libstdc++6 libwayland-client0 fonts-liberation fonts-freefont-ttf; do
    [[ ", $depends," == *", $package"[\ ,]* ]] || fail "Depends does not name $package: $depends"
done
recommends=$(dpkg-deb --field "$deb" Recommends)
for package in qt6-wayland; do
    [[ ", $recommends," == *", $package"[\ ,]* ]] || fail "Recommends does not name $package: $recommends"
done

# lintian says it should not run as root; that line is no finding.
findings=$(lintian --no-cfg "$deb" 2>&1 | grep -v 'running with root privileges is not recommended')
if grep -qE '^[EW]: ' <<<"$findings"; then
    fail "lintian reports:
$findings"
fi
exit $failed
