#!/usr/bin/env bash
# The properties window as a person and a screen reader meet it: Alt+Enter in the main window
# opens "Eigenschaften – 1.jpg" whose camera rows the accessibility tree (AT-SPI) reads; → in the
# main window turns it to the next picture's rows; Ctrl+C there puts the rows on the clipboard;
# H shows the histogram of a picture of two flat colours, whose channels peak at their values on
# a screenshot; Esc closes the window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb
# A session bus of the run's own, with the accessibility bus started on it.
if [ -z "${QV_DBUS:-}" ]; then
  QV_DBUS=1 exec dbus-run-session -- bash "$0" "$QUORVANE" "$PROBE" "$HELD_QUORVANE"
fi
NAMES=$(dirname "$QUORVANE")/atspi-names

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
/usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &

folder="$work/Reise"
mkdir -p "$folder"
make_picture "$folder/1.jpg" 320 240
exiftool -q -overwrite_original -Make="Quorvane Optics" -Model="Quorvane Optics QX-7" \
  -ExposureTime=1/250 -FNumber=2.8 -ISO=400 -FocalLength=50 -FocalLengthIn35mmFormat=75 \
  "-EXIF:Flash#=1" -ExposureCompensation=-0.7 "-DateTimeOriginal=2026:12:24 18:30:05" \
  -OffsetTimeOriginal=+01:00 -GPSLatitude=46.49861 -GPSLatitudeRef=N -GPSLongitude=11.35472 \
  -GPSLongitudeRef=E -GPSAltitude=262 -GPSAltitudeRef=0 "$folder/1.jpg"
make_picture "$folder/2.jpg" 200 150
exiftool -q -overwrite_original -Make=Andere -Model="Andere M2" -ExposureTime=2 "$folder/2.jpg"
# 3.png: 80 columns of (30, 160, 220), 120 of (200, 40, 90), 100 rows.
python3 - "$folder/3.png" <<'PY'
import struct, sys, zlib
row = b"\0" + bytes([30, 160, 220]) * 80 + bytes([200, 40, 90]) * 120
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
open(sys.argv[1], "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 200, 100, 8, 2, 0, 0, 0))
    + chunk(b"IDAT", zlib.compress(row * 100)) + chunk(b"IEND", b""))
PY

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$QUORVANE" "$folder/1.jpg" &
main=$(wait_for windows_titled "Quorvane - $folder/1.jpg" 20) || fail "no main window"
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
xdotool key alt+Return
properties=$(wait_for windows_titled "Eigenschaften – 1.jpg" 10) || fail "Alt+Enter opened no properties window"

# Every row's label and value as texts of the accessibility tree.
tree_has() {
  local deadline=$(( $(now_ms) + 10000 ))
  while (( $(now_ms) < deadline )); do
    "$NAMES" >"$work/tree" 2>/dev/null || true
    local missing=
    for text in "$@"; do grep -qF -- "$text" "$work/tree" || missing=$text; done
    [ -z "$missing" ] && return 0
    sleep 0.2
  done
  echo "not in the accessibility tree: $missing" >&2
  return 1
}
tree_has "Eigenschaften – 1.jpg" Belichtungszeit "1/250 s" Blende "f/2,8" "50 mm (75 mm KB)" \
  "−0,7 EV" "ausgelöst" "24.12.2026, 18:30:05 (UTC+01:00)" "46,49861° N, 11,35472° O, 262 m" \
  "Quorvane Optics QX-7" "320 × 240 Pixel" || fail "the camera's rows are not read out"
echo "the accessibility tree reads the camera's rows"

# → in the main window: the next picture's rows.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Right
wait_for windows_titled "Eigenschaften – 2.jpg" 10 >/dev/null || fail "→ did not update the properties"
tree_has "Andere M2" "2 s" || fail "the next picture's rows are not read out"
! grep -qF "1/250 s" "$work/tree" || fail "the first picture's rows stayed"

# Ctrl+C in the properties window: the rows as lines.
properties=$(windows_titled "Eigenschaften – 2.jpg" | head -n1)
xdotool windowfocus --sync "$properties" 2>/dev/null || true
xdotool key ctrl+c
sleep 0.3
"$PROBE" clipboard text/plain >"$work/clipboard"
grep -qx "Name: 2.jpg" "$work/clipboard" || fail "the clipboard has: $(cat "$work/clipboard")"
grep -qx "Kamera: Andere M2" "$work/clipboard" || fail "no camera row on the clipboard"
grep -qx "Belichtungszeit: 2 s" "$work/clipboard" || fail "no exposure row on the clipboard"
echo "Ctrl+C copied $(wc -l <"$work/clipboard") rows"

# H: the histogram of the two colours under the rows.
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Right
properties=$(wait_for windows_titled "Eigenschaften – 3.png" 10) || fail "→ did not reach 3.png"
xdotool windowfocus --sync "$properties" 2>/dev/null || true
xdotool key h
sleep 0.5
"$PROBE" grab "$work/screen.png"
read -r px py pw ph < <(window_geometry "$properties")
"$PROBE" crop "$work/screen.png" "$work/window.png" "$px" "$py" "$pw" "$ph"
read -r hx hy hw hh < <("$PROBE" rect "$work/window.png" 0 16 80) || fail "no histogram shows"
(( hw == 268 && hh == 100 )) || fail "the histogram box is ${hw}x$hh"
# Near the top of the plot only the highest column of each channel shows: the value with the
# most pixels (red 200, green 40, blue 90); elsewhere the dark blue box.
top=$((hy + 6 + 4))
pixel() { "$PROBE" pixel "$work/window.png" $((hx + 6 + $1)) "$top"; }
read -r r g b < <(pixel 200)
(( r >= 140 && g < 100 && r > b )) || fail "red does not peak at 200: $r $g $b"
read -r r g b < <(pixel 40)
(( g > 130 && r < 100 && g > b )) || fail "green does not peak at 40: $r $g $b"
read -r r g b < <(pixel 90)
(( b > 180 && r < 120 )) || fail "blue does not peak at 90: $r $g $b"
read -r r g b < <(pixel 128)
(( r < 40 && g < 40 && b < 100 )) || fail "a column at 128: $r $g $b"
echo "the histogram peaks at red 200, green 40, blue 90"

xdotool key Escape
wait_gone "Eigenschaften – 3.png" 5 || fail "Esc did not close the properties"
echo "PASS"
