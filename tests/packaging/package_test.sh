#!/usr/bin/env bash
# package_test.sh BUILD_DIR VERSION: builds the Debian package from the build tree, unpacks it
# into a scratch root (dpkg -x) and checks it as a user would find it installed: every file, the
# desktop entries and the metainfo valid, each program's --version, and the window started from
# the root folder (as a menu may start it) against the installed template database, writing its
# logs into the user's state folder.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
scratch=$(mktemp -d)
window_pid=
cleanup() {
    if [ -n "$window_pid" ]; then
        kill "$window_pid" 2>/dev/null || true
        wait "$window_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

if ! cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >"$scratch/cpack.log" 2>&1; then
    cat "$scratch/cpack.log" >&2
    exit 1
fi
deb=$(ls "$scratch"/out/parsetta_"$version"_*.deb)
root=$scratch/root
dpkg -x "$deb" "$root"

# Dependencies computed from the shared libraries, plus Qt's platform plugins.
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libqt6serialport6 libmodbus5 libsqlite3-0 qt6-qpa-plugins; do
    grep -q "\b$dep\b" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

brands=(RERUDADadivod BEXLUNDmodbus TARNWICKmodbus Vantrel)
programs=(parsetta parsetta-cli parsetta-mbtool parsetta-devsim)
expected=(usr/share/parsetta/devices.db usr/share/metainfo/org.parsetta.Parsetta.metainfo.xml
    usr/share/doc/parsetta/copyright usr/share/doc/parsetta/changelog.gz
    usr/share/parsetta/manual/manual.css)
for lang in de en fr; do
    expected+=("usr/share/parsetta/manual/manual.$lang.html")
done
for picture in main-window settings device-diagnostics modbus-diagnostics; do
    expected+=("usr/share/parsetta/manual/images/$picture.png")
done
for program in "${programs[@]}"; do
    expected+=("usr/bin/$program" "usr/share/man/man1/$program.1.gz")
done
for brand in "${brands[@]}"; do
    expected+=("usr/bin/$brand" "usr/share/applications/org.parsetta.$brand.desktop"
        "usr/share/man/man1/$brand.1.gz")
    for size in 16 24 32 48 64 128 256; do
        expected+=("usr/share/icons/hicolor/${size}x${size}/apps/org.parsetta.$brand.png")
    done
done
for file in "${expected[@]}"; do
    [ -e "$root/$file" ] || fail "missing /$file"
done
# Nothing else: a file that is not listed is a file nobody checked.
(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$scratch/found"
printf '%s\n' "${expected[@]}" | sort >"$scratch/expected"
extra=$(comm -23 "$scratch/found" "$scratch/expected")
[ -z "$extra" ] || fail "unexpected files: $extra"

for man in "$root"/usr/share/man/man1/*.1.gz; do
    gzip -t "$man" || fail "broken manual page $man"
done
for brand in "${brands[@]}"; do
    [ "$(readlink "$root/usr/bin/$brand")" = parsetta ] || fail "/usr/bin/$brand is no link to parsetta"
    desktop=$root/usr/share/applications/org.parsetta.$brand.desktop
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
    grep -qx "Name=$brand" "$desktop" || fail "$desktop: Name is not $brand"
    grep -qx "Exec=$brand" "$desktop" || fail "$desktop: Exec is not $brand"
    grep -qx "Icon=org.parsetta.$brand" "$desktop" || fail "$desktop: Icon"
    # The link the entry starts answers as that brand.
    [ "$(env -u DISPLAY "$root/usr/bin/$brand" --version)" = "$brand $version" ] ||
        fail "$brand --version does not name $brand"
done
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$root/usr/share/metainfo/org.parsetta.Parsetta.metainfo.xml" ||
        fail "appstreamcli validate"
fi
[ "$(env -u DISPLAY "$root/usr/bin/parsetta" --version)" = "RERUDADadivod $version" ] ||
    fail "parsetta --version"
for program in parsetta-cli parsetta-mbtool parsetta-devsim; do
    [ "$("$root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done

# The window from the root folder, as a menu starts it, in service mode so it logs what it does.
# Its home and data folders are the scratch's, so only the installed template database exists.
home=$scratch/home
mkdir -p "$home" "$scratch/nodata"
state=$home/.local/state/Quillon/Vantrel
before=$(stat -c %s /Parsetta.log 2>/dev/null || echo none)
(cd / && exec env -i PATH="$root/usr/bin:/usr/bin:/bin" HOME="$home" \
    XDG_DATA_DIRS="$scratch/nodata" QT_QPA_PLATFORM=offscreen \
    "$root/usr/bin/Vantrel" /KOLVANE /SQLLOG >"$scratch/window.out" 2>&1) &
window_pid=$!
for _ in $(seq 300); do
    grep -q "UpdateCheck Datenbank\|Neue Datenbank" "$state/Parsetta.log" 2>/dev/null && break
    kill -0 "$window_pid" 2>/dev/null || break
    sleep 0.1
done
if grep -q "Neue Datenbank modbus.db wird angelegt!" "$state/Parsetta.log" 2>/dev/null; then
    [ -f "$home/.local/share/Quillon/Vantrel/modbus.db" ] || fail "no user database in the home"
    [ -s "$state/sql.log" ] || fail "no SQL log in $state"
else
    fail "the installed window did not get to its user database; its log:"
    cat "$state/Parsetta.log" "$scratch/window.out" >&2 2>/dev/null || true
fi
after=$(stat -c %s /Parsetta.log 2>/dev/null || echo none)
[ "$before" = "$after" ] || fail "the window wrote its log into /"

[ "$failures" -eq 0 ] && echo "package $(basename "$deb") checked"
exit "$failures"
