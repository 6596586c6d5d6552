#!/usr/bin/env bash
# Browsing a folder as a person does: the arrow keys, Home, End and the wheel step through
# pictures in several formats, a broken one in the middle gives its caption and one beep, the
# ends do nothing, Ctrl+C leaves the picture and its file on the clipboard for another client, and
# a step in the full view steps the main window too.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/Urlaub 2024"
mkdir -p "$folder"
# Natural order: 1.jpg 2.png 3.gif (broken) 10.bmp 11.tif; the text file is no picture.
make_picture "$folder/1.jpg" 300 200
make_picture "$folder/2.png" 200 300
printf 'GIF89a broken' >"$folder/3.gif"
make_picture "$folder/10.bmp" 320 160
make_picture "$folder/11.tif" 160 120
echo notes >"$folder/notes.txt"

"$PROBE" bells >"$work/bells" &
for _ in $(seq 100); do grep -q ready "$work/bells" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/bells" || fail "the bell watcher did not start"
bells() { grep -c '^bell$' "$work/bells" || true; }

"$QUORVANE" "$folder/2.png" &
window=$(wait_for windows_titled "Quorvane - $folder/2.png" 20) || fail "no main window"
xdotool windowfocus --sync "$window" 2>/dev/null || true

# Sends a key (or with "wheel", a wheel notch over the picture) and waits for the caption.
step() {
  local how=$1 expected=$2
  if [ "$how" = wheel-down ] || [ "$how" = wheel-up ]; then
    read -r wx wy _ _ < <(window_geometry "$window")
    xdotool mousemove $((wx + 80)) $((wy + 120))
    if [ "$how" = wheel-down ]; then xdotool click 5; else xdotool click 4; fi
  else
    xdotool key "$how"
  fi
  wait_for windows_titled "Quorvane - $folder/$expected" 10 >/dev/null ||
    fail "after $how the caption is not $expected: $(xdotool getwindowname "$window")"
  echo "$how -> $expected"
}

step Left 1.jpg
step Next 2.png           # Page Down
step Right 3.gif          # broken: its caption, one beep
sleep 0.5
[ "$(bells)" = 1 ] || fail "$(bells) beeps after the broken picture, not 1"
step Right 10.bmp
step End 11.tif
step Home 1.jpg
step wheel-down 2.png
step wheel-up 1.jpg

# At the ends nothing happens: no step, no beep.
xdotool key Left Home
sleep 0.5
[ "$(xdotool getwindowname "$window")" = "Quorvane - $folder/1.jpg" ] || fail "a step past the first"
[ "$(bells)" = 1 ] || fail "a beep at the first picture"

# Ctrl+C: another client reads the image and the URI list back.
xdotool key ctrl+c
sleep 0.5
targets=$("$PROBE" clipboard TARGETS) || fail "nothing on the clipboard"
echo "$targets" | grep -q '^image/png$' || fail "no image on the clipboard: $targets"
[ "$("$PROBE" clipboard text/uri-list | tr -d '\r')" = "file://$(python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1]))' "$folder/1.jpg")" ] ||
  fail "the URI list is not the file's: $("$PROBE" clipboard text/uri-list)"
"$PROBE" clipboard image/png >"$work/copied.png"
read -r _ _ w h < <("$PROBE" rect "$work/copied.png" 255 0 255) || fail "the copied image is not the picture"
(( w == 300 && h == 200 )) || fail "the copied image is ${w}x$h, not the stored 300x200"

# "Vollbild", then Space in the full view: both windows step; closing it shows the main window
# with the new picture.
read -r x y _ h < <(window_geometry "$window")
xdotool mousemove $(( x + (1560 + 1095 / 2) / 15 )) $(( y + h - 4245 / 15 + (120 + 375 / 2) / 15 )) click 1
full=$(wait_for windows_titled "$folder/1.jpg" 10) || fail "no full view"
xdotool windowfocus --sync "$full" 2>/dev/null || true
xdotool key space
wait_for windows_titled "$folder/2.png" 10 >/dev/null || fail "the full view did not step"
# Ctrl+C in the full view copies its picture, upright and at its stored size.
xdotool key ctrl+c
sleep 0.5
"$PROBE" clipboard image/png >"$work/copied.png" || fail "no image on the clipboard from the full view"
read -r _ _ w h < <("$PROBE" rect "$work/copied.png" 255 0 255) || fail "the copied image is not the picture"
(( w == 200 && h == 300 )) || fail "the full view copied ${w}x$h, not the stored 200x300"
"$PROBE" close "$full"
wait_for windows_titled "Quorvane - $folder/2.png" 10 >/dev/null ||
  fail "the main window does not show the full view's picture"
echo "1 passed, 0 failed"
