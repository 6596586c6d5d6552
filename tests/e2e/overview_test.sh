#!/usr/bin/env bash
# The overview as a person and a screen reader meet it, in a folder of 41 pictures of five
# formats, a broken one and one turned by EXIF: G opens "Übersicht – <folder>" with the shown
# picture selected, a list whose 41 items the accessibility tree (AT-SPI) reads by the files'
# names in natural order, the shown picture's item selected; its
# thumbnails show the turned photo upright and the broken file marked; arrows and Enter show the
# picture chosen in the main window, Home and End the first and last in natural order; S sorts
# by the date taken, and browsing follows. Thumbnails of the shared cache prepared for half the
# files are used in place of decoding those files, and the cache is left as it was. Then a
# folder of 100,000 files opens its overview too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb
# A session bus of the run's own, with the accessibility bus started on it.
if [ -z "${QV_DBUS:-}" ]; then
  QV_DBUS=1 exec dbus-run-session -- bash "$0" "$QUORVANE" "$PROBE" "$HELD_QUORVANE"
fi
NAMES=$(dirname "$QUORVANE")/atspi-names

[ -x "$HELD_QUORVANE" ] || fail "no test program given"
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
folder="$work/Bilder"
mkdir -p "$folder"

# bild 1 .. bild 41, the formats in turn; 7 is broken, 9 a red photo stored on its side.
formats=(jpg png gif webp heic)
names=()
for n in $(seq 1 41); do
  ext=${formats[$(( (n - 1) % 5 ))]}
  name="bild $n.$ext"
  case $n in
    7) name="bild 7.jpg"; printf 'not a picture' >"$folder/$name" ;;
    9) name="bild 9.jpg"
       "$PROBE" make "$folder/$name" 400 200 230 0 0
       exiftool -q -overwrite_original -n -Orientation=6 "$folder/$name" ;;
    *) case $ext in
         gif) "$PROBE" gif "$folder/$name" 400 300 255,0,255,100 ;;
         heic) make_picture "$work/heic.png" 400 300
               heif-enc -q 80 -o "$folder/$name" "$work/heic.png" >/dev/null ;;
         *) make_picture "$folder/$name" 400 300 ;;
       esac ;;
  esac
  names+=("$name")
done
echo noise >"$folder/notes.txt"
printf 'x' >"$folder/.hidden.jpg"
# Taken: bild 21 in 2001, bild 36 in 2002; every file modified in 2020, in the order of its number.
exiftool -q -overwrite_original '-DateTimeOriginal=2001:05:01 10:00:00' "$folder/bild 21.jpg"
exiftool -q -overwrite_original '-DateTimeOriginal=2002:05:01 10:00:00' "$folder/bild 36.jpg"
for n in $(seq 1 41); do touch -d "2020-01-01 00:00:00 UTC + $n minutes" "$folder/${names[$((n - 1))]}"; done

# The shared cache: a cyan 256 x 192 thumbnail for every odd number but the broken and the turned.
cache="$XDG_CACHE_HOME/thumbnails/large"
mkdir -p "$cache"
cached=()
for n in $(seq 1 2 41); do
  [ "$n" = 7 ] || [ "$n" = 9 ] || cached+=("$folder/${names[$((n - 1))]}")
done
python3 - "$cache" "${cached[@]}" <<'PY'
import hashlib, os, struct, sys, urllib.parse, zlib
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
for path in sys.argv[2:]:
    uri = 'file://' + urllib.parse.quote(path)
    rows = b''.join(b'\0' + b'\x00\xff\xff' * 256 for _ in range(192))
    png = (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 256, 192, 8, 2, 0, 0, 0))
           + chunk(b'tEXt', b'Thumb::URI\0' + uri.encode())
           + chunk(b'tEXt', b'Thumb::MTime\0' + str(int(os.stat(path).st_mtime)).encode())
           + chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
    with open(os.path.join(sys.argv[1], hashlib.md5(uri.encode()).hexdigest() + '.png'), 'wb') as f:
        f.write(png)
PY
cache_state() { find "$XDG_CACHE_HOME" -printf '%p %s %T@\n' | sort; }
cache_before=$(cache_state)

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QUORVANE_HELD_DECODE_MS=0 QUORVANE_THUMBNAIL_LOG="$work/decoded" "$HELD_QUORVANE" "$folder/bild 2.png" &
held=$!
main=$(wait_for windows_titled "Quorvane - $folder/bild 2.png" 20) || fail "no main window"

# G in the main window; the overview gets the keys that follow.
open_overview() {
  xdotool windowfocus --sync "$main" 2>/dev/null || true
  xdotool key g
  overview=$(wait_for windows_titled "Übersicht – Bilder" 10) || fail "G opened no overview"
  xdotool windowfocus --sync "$overview" 2>/dev/null || true
  sleep 0.3
}
# Keys in the overview, then the main window's caption.
choose() {
  local expected=$1
  shift
  open_overview
  xdotool key "$@"
  wait_gone "Übersicht – Bilder" 10 || fail "the overview stayed open after $*"
  wait_for windows_titled "Quorvane - $folder/$expected" 10 >/dev/null ||
    fail "after $* the main window shows $(xdotool getwindowname "$main"), not $expected"
  echo "$* -> $expected"
}

# The overview's list as the accessibility tree reads it: the items' names, "*" before the
# selected one.
open_overview
expected=$(for name in "${names[@]}"; do [ "$name" = "bild 2.png" ] && echo "*$name" || echo "$name"; done)
for _ in $(seq 50); do
  "$NAMES" >"$work/tree" 2>/dev/null || true
  items=$(awk -F'\t' '
    /^ *[a-z ]+\tÜbersicht – Bilder$/ { win = length($0) - length(substr($0, match($0, /[^ ]/))); next }
    win != "" && match($0, /[^ ]/) - 1 <= win { win = "" }
    win == "" { next }
    /^ *list\tBilder/ { list = match($0, /[^ ]/) - 1; next }
    list != "" && match($0, /[^ ]/) - 1 <= list { list = "" }
    list != "" && /^ *list item\t/ { print ($NF == "[selected]" ? "*" : "") $2 }' "$work/tree")
  [ "$items" = "$expected" ] && break
  sleep 0.2
done
[ "$items" = "$expected" ] || fail "the overview's list reads:
$items
$(cat "$work/tree")"
echo "the accessibility tree reads the overview's 41 items, bild 2.png selected"

# At the smallest size every thumbnail is on screen at once.
xdotool key minus minus
red=""
for _ in $(seq 100); do
  "$PROBE" grab "$work/shot.png"
  if red=$("$PROBE" rect "$work/shot.png" 230 0 0) && grey=$("$PROBE" rect "$work/shot.png" 160 160 160) &&
    [ "$(sort -u "$work/decoded" 2>/dev/null | wc -l)" -ge 40 ]; then break; fi
  sleep 0.2
done
read -r _ _ w h <<<"$red"
(( h > w && h >= 90 )) || fail "the turned photo is not upright: ${w}x$h"
read -r _ _ w h <<<"$grey"
(( w >= 20 && h >= 20 )) || fail "the broken file has no mark: ${w}x$h"
# 40 files decoded or taken from the cache, and one broken: 41 items. The cached files themselves
# were never decoded.
decoded=$(sort -u "$work/decoded")
[ "$(grep -c "^$XDG_CACHE_HOME/" <<<"$decoded")" = "${#cached[@]}" ] ||
  fail "not every cached thumbnail was used: $decoded"
[ "$(grep -c "^$folder/" <<<"$decoded")" = $(( 40 - ${#cached[@]} )) ] ||
  fail "other than the files without a thumbnail were decoded: $decoded"
for file in "${cached[@]}"; do
  ! grep -qxF "$file" <<<"$decoded" || fail "$file was decoded despite its thumbnail"
done
xdotool key Escape
wait_gone "Übersicht – Bilder" 10 || fail "Esc did not close the overview"
[ "$(xdotool getwindowname "$main")" = "Quorvane - $folder/bild 2.png" ] || fail "Esc changed the picture"

choose "bild 4.webp" Right Right Return
choose "bild 1.jpg" Home Return
choose "bild 41.jpg" End Return
# By the date taken: the two dated photos first, then the others by their modification times.
# The dates are read in the workers once S asks for them; until they come the order is by the
# modification times, so the first item is looked at again until it is the photo of 2001.
open_overview
xdotool key s Escape
wait_gone "Übersicht – Bilder" 10 || fail "Esc did not close the overview"
for _ in $(seq 20); do
  open_overview
  xdotool key Home Return
  wait_gone "Übersicht – Bilder" 10 || fail "the overview stayed open after Home Return"
  sleep 0.2
  [ "$(xdotool getwindowname "$main")" = "Quorvane - $folder/bild 21.jpg" ] && break
done
[ "$(xdotool getwindowname "$main")" = "Quorvane - $folder/bild 21.jpg" ] ||
  fail "sorted by the date taken, the first is $(xdotool getwindowname "$main"), not bild 21.jpg"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Right
wait_for windows_titled "Quorvane - $folder/bild 36.jpg" 10 >/dev/null ||
  fail "browsing does not follow the overview's order: $(xdotool getwindowname "$main")"
xdotool key Right
wait_for windows_titled "Quorvane - $folder/bild 1.jpg" 10 >/dev/null ||
  fail "browsing does not follow the overview's order: $(xdotool getwindowname "$main")"
[ "$(cache_state)" = "$cache_before" ] || fail "the shared cache changed"
"$PROBE" close "$main"
wait "$held"

# 100,000 files, all but the first empty: the overview shows while the folder is read.
big="$work/big"
mkdir "$big"
make_picture "$big/0.jpg" 64 48
(cd "$big" && seq 1 100000 | sed 's/$/.jpg/' | xargs touch)
"$QUORVANE" "$big/0.jpg" &
main=$(wait_for windows_titled "Quorvane - $big/0.jpg" 20) || fail "no main window in the big folder"
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key g
wait_for windows_titled "Übersicht – big" 30 >/dev/null || fail "no overview of 100,000 files"
"$PROBE" close "$main"
echo "1 passed, 0 failed"
