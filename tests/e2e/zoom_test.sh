#!/usr/bin/env bash
# Zoom, pan, fullscreen and turning in the full view, with the real program:
# - the wheel over a marked point zooms in by 1.25 a notch and the point stays under the cursor;
# - dragging pans the picture by as much as the mouse moved;
# - a double-click shows a 1-pixel checkerboard at 100 %, each picture pixel one screen pixel;
# - F11 covers the screen, black around the picture, and Esc gives the window back as it was;
# - R turns a portrait into a landscape fitted to the window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1280x1024

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
"$PROBE" grid "$work/raster.png" 1600 1200
"$PROBE" checker "$work/schach.png" 2400 1800
"$PROBE" make "$work/hoch.png" 600 900 30 160 90

# Starts the program with $1 and opens "Vollbild": sets program (its pid) and full (the view).
open_full_view() {
  local main wx wy height menu
  "$QUORVANE" "$1" &
  program=$!
  main=$(wait_for windows_titled "Quorvane - $1" 20) || fail "no main window for $1"
  sleep 0.5
  read -r wx wy _ height < <(window_geometry "$main")
  menu=$(( height - 4245 / 15 ))
  xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + menu + (120 + 375 / 2) / 15 )) click 1
  full=$(wait_for windows_titled "$1" 10) || fail "Vollbild opened no full view"
  xdotool windowfocus --sync "$full" 2>/dev/null || true
  sleep 0.7
}

close_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# Prints the centre "x y" and size "w h" of the colour's pixels on the screen.
marker() {
  local x y w h
  "$PROBE" grab "$work/screen.png"
  read -r x y w h < <("$PROBE" rect "$work/screen.png" "$@") || fail "colour $* is not on the screen"
  echo "$(( x + w / 2 )) $(( y + h / 2 )) $w $h"
}

near() { (( $1 - $2 <= $3 && $2 - $1 <= $3 )); }

# The wheel: two notches up over the red marker.
open_full_view "$work/raster.png"
read -r rx ry rw _ < <(marker 255 0 0)
read -r bx by _ _ < <(marker 0 0 255)
xdotool mousemove "$rx" "$ry"
sleep 0.2
xdotool click 4
sleep 0.2
xdotool click 4
sleep 1
read -r rx2 ry2 rw2 _ < <(marker 255 0 0)
read -r bx2 by2 _ _ < <(marker 0 0 255)
echo "wheel: red at $rx,$ry ${rw}px -> $rx2,$ry2 ${rw2}px; blue at $bx,$by -> $bx2,$by2" >&2
near "$rx2" "$rx" 2 && near "$ry2" "$ry" 2 || fail "the point under the cursor moved"
# Two notches: 1.5625 times as far from the red marker to the blue one.
near $(( (bx2 - rx2) * 1000 / (bx - rx) )) 1562 40 || fail "the wheel did not zoom by 1.25 a notch"

# Dragging with the left button pans by as much as the mouse moved.
xdotool mousedown 1
for step in 1 2 3 4 5; do xdotool mousemove_relative -- -20 -12; sleep 0.05; done
xdotool mouseup 1
sleep 0.5
read -r rx3 ry3 _ _ < <(marker 255 0 0)
echo "drag: red at $rx2,$ry2 -> $rx3,$ry3" >&2
near "$rx3" $(( rx2 - 100 )) 2 && near "$ry3" $(( ry2 - 60 )) 2 || fail "dragging did not pan"

# F11: the whole screen, black around the picture; Esc: the window as it was.
read -r gx gy gw gh < <(window_geometry "$full")
xdotool key F11
sleep 1
read -r fx fy fw fh < <(window_geometry "$full")
[ "$fx $fy $fw $fh" = "0 0 1280 1024" ] || fail "fullscreen is $fx,$fy ${fw}x$fh, not the screen"
"$PROBE" grab "$work/screen.png"
"$PROBE" crop "$work/screen.png" "$work/top.png" 0 0 1280 20
"$PROBE" rect "$work/top.png" 0 0 0 | grep -qx "0 0 1280 20" || fail "no black above the picture"
read -r _ _ w h < <(marker 255 0 0)
near "$w" 32 2 || fail "the picture is not fitted to the screen: the marker is ${w}px, not 32"
xdotool key Escape
sleep 1
[ "$(window_geometry "$full")" = "$gx $gy $gw $gh" ] || fail "Esc did not give back the window"
close_program

# A double-click shows 100 %: the 1-pixel checkerboard as one, around the clicked point.
open_full_view "$work/schach.png"
read -r wx wy _ _ < <(window_geometry "$full")
"$PROBE" grab "$work/screen.png"
! "$PROBE" ischecker "$work/screen.png" $(( wx + 300 )) $(( wy + 200 )) 40 40 ||
  fail "the fitted checkerboard already shows as one"
xdotool mousemove $(( wx + 300 )) $(( wy + 200 )) click --repeat 2 --delay 80 1
sleep 1
"$PROBE" grab "$work/screen.png"
"$PROBE" ischecker "$work/screen.png" $(( wx + 280 )) $(( wy + 180 )) 40 40 ||
  fail "after a double-click the checkerboard does not show pixel for pixel"
close_program

# R turns a portrait into a landscape fitted to the window (852 x 567 at most).
open_full_view "$work/hoch.png"
read -r _ _ w h < <(marker 30 160 90)
(( h > w )) || fail "the portrait shows as ${w}x$h"
xdotool key r
sleep 1
read -r _ _ w2 h2 < <(marker 30 160 90)
echo "turn: ${w}x$h -> ${w2}x$h2" >&2
near "$w2" 850 3 && near "$h2" 567 3 || fail "turned, the picture shows as ${w2}x$h2, not 850x567"
echo "1 passed, 0 failed"
