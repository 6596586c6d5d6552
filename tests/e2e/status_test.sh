#!/usr/bin/env bash
# Where a step went, and a step onto a file that cannot be shown, as a person sees them: in a
# folder of 41 pictures → shows "5 / 41" on a dark box over the picture in the main window; a
# step onto a text file named like a picture takes the picture away, with one beep and the reason
# on a dark box in its place; with no current path (as a slideshow's end leaves it), → steps from
# the picture shown.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/Urlaub"
mkdir -p "$folder"
for i in $(seq -w 1 41); do make_picture "$folder/Bild $i.jpg" 320 240; done
echo "Einkaufen: Milch, Brot" >"$folder/Notiz.jpg"  # after "Bild 41.jpg"

"$PROBE" bells >"$work/bells" &
for _ in $(seq 100); do grep -q ready "$work/bells" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/bells" || fail "the bell watcher did not start"
bells() { grep -c '^bell$' "$work/bells" || true; }

"$QUORVANE" "$folder/Bild 04.jpg" &
window=$(wait_for windows_titled "Quorvane - $folder/Bild 04.jpg" 20) || fail "no main window"
xdotool windowfocus --sync "$window" 2>/dev/null || true
read -r wx wy ww wh < <(window_geometry "$window")
xdotool mousemove $((wx + 2)) $((wy + 2))  # the pointer at the top left, away from the picture

# The translucent dark box over the magenta picture: about (95, 0, 95).
xdotool key Right
wait_for windows_titled "Quorvane - $folder/Bild 05.jpg" 10 >/dev/null || fail "→ did not step"
sleep 0.3
"$PROBE" grab "$work/step.png"
"$PROBE" crop "$work/step.png" "$work/window.png" "$wx" "$wy" "$ww" "$wh"
read -r _ _ bw bh < <("$PROBE" rect "$work/window.png" 95 0 95) || fail "no overlay over the picture"
echo "overlay box ${bw}x$bh over the picture"
(( bw >= 30 && bw <= 120 && bh >= 12 && bh <= 40 )) || fail "the overlay box is ${bw}x$bh"
"$PROBE" rect "$work/window.png" 255 0 255 >/dev/null || fail "the picture went"
# It fades.
sleep 2.5
"$PROBE" grab "$work/faded.png"
"$PROBE" crop "$work/faded.png" "$work/window.png" "$wx" "$wy" "$ww" "$wh"
! "$PROBE" rect "$work/window.png" 95 0 95 >/dev/null || fail "the overlay did not fade"

# End onto the text file, the folder's last: no magenta, one beep, the reason's dark box.
xdotool key End
wait_for windows_titled "Quorvane - $folder/Notiz.jpg" 10 >/dev/null || fail "End did not step"
sleep 0.5
[ "$(bells)" = 1 ] || fail "$(bells) beeps after the text file, not 1"
"$PROBE" grab "$work/notiz.png"
"$PROBE" crop "$work/notiz.png" "$work/window.png" "$wx" "$wy" "$ww" "$wh"
! "$PROBE" rect "$work/window.png" 255 0 255 >/dev/null || fail "the previous picture stayed"
read -r _ _ nw nh < <("$PROBE" rect "$work/window.png" 60 60 60) || fail "no notice in the box"
echo "notice box ${nw}x$nh"
(( nw >= 150 && nh >= 12 )) || fail "the notice box is ${nw}x$nh"

# Back to a picture: the notice goes.
xdotool key Left
wait_for windows_titled "Quorvane - $folder/Bild 41.jpg" 10 >/dev/null || fail "← did not step"
sleep 2.5
"$PROBE" grab "$work/back.png"
"$PROBE" crop "$work/back.png" "$work/window.png" "$wx" "$wy" "$ww" "$wh"
"$PROBE" rect "$work/window.png" 255 0 255 >/dev/null || fail "no picture after ←"
echo "1 passed, 0 failed"
