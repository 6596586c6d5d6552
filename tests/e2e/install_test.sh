#!/usr/bin/env bash
# Installing into a fresh prefix puts the program, its desktop entry, its AppStream description
# and its icons where a desktop finds them, and both validators accept what was installed.
# $1 = the program in its build folder (the folder is installed), $2 = x11-probe (unused).
set -euo pipefail
program=$1
build=$(dirname "$program")
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null

[ -x "$prefix/bin/quorvane" ] || fail "bin/quorvane missing or not executable"
desktop=$prefix/share/applications/quorvane.desktop
metainfo=$prefix/share/metainfo/de.quorvane.Quorvane.metainfo.xml
[ -f "$desktop" ] || fail "desktop entry missing"
[ -f "$metainfo" ] || fail "metainfo missing"
grep -qx 'Exec=quorvane %f' "$desktop" || fail "desktop entry does not start quorvane with one file"
grep -qx 'Icon=quorvane' "$desktop" || fail "desktop entry names another icon"

# PNG: width and height are big-endian 32-bit numbers at bytes 16 and 20.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for size in 32 48 128 256; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/quorvane.png
    [ -f "$icon" ] || fail "icon ${size}x${size} missing"
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "icon ${size}x${size} is $(png_size "$icon")"
done
grep -q '<svg' "$prefix/share/icons/hicolor/scalable/apps/quorvane.svg" ||
    fail "scalable icon missing"

desktop-file-validate "$desktop" || fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects the metainfo"
# The tree check also finds the desktop entry that the metainfo names as its launchable.
appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli rejects the installed tree"
echo "install: all files in place and valid"
