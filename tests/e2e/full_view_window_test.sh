#!/usr/bin/env bash
# The full view under a window manager, with the real program:
# - resized to 500 x 350 and to 1400 x 900 the fitted picture fits what the window shows, also
#   after 100 % and 0: whole inside the window, spanning it from Image1's place on one axis;
# - F11 during a slideshow: the second and third pictures come up fullscreen, and between them
#   neither the main window nor anything else shows; Esc gives the third its window;
# - L holds 100 % and the centre for the next two pictures.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1600x1200
start_window_manager

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

near() { (( $1 - $2 <= $3 && $2 - $1 <= $3 )); }

# Prints "x y w h" of the colour's pixels on the screen.
on_screen() {
  "$PROBE" grab "$work/screen.png"
  "$PROBE" rect "$work/screen.png" "$@"
}

# Gives window $1 the keyboard focus and presses the keys after it.
keys_to() {
  local window=$1
  shift
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  xdotool key "$@"
  sleep 0.7
}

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
  sleep 0.7
}

close_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# Resizes the full view to $1 x $2 and waits until the window has that inner size.
resize_full_view() {
  local deadline
  xdotool windowsize "$full" "$1" "$2"
  deadline=$(( $(now_ms) + 5000 ))
  until [ "$(window_geometry "$full" | cut -d' ' -f3-)" = "$1 $2" ]; do
    (( $(now_ms) < deadline )) || fail "the window manager did not make the view $1 x $2"
    sleep 0.05
  done
  sleep 1
}

# The magenta picture (4 : 3) lies whole inside the window and spans what it shows from Image1's place
# (8, 16) to its right or its bottom edge.
expect_fitted() {
  local wx wy ww wh x y w h
  read -r wx wy ww wh < <(window_geometry "$full")
  read -r x y w h < <(on_screen 255 0 255) || fail "no picture on the screen"
  echo "window ${ww}x$wh at $wx,$wy: picture ${w}x$h at $(( x - wx )),$(( y - wy ))" >&2
  (( x >= wx && y >= wy && x + w <= wx + ww && y + h <= wy + wh )) ||
    fail "$1: the picture reaches beyond the window"
  near "$x" $(( wx + 8 )) 1 && near "$y" $(( wy + 16 )) 1 || fail "$1: not at Image1's place"
  # Whole, not cut at the window's edge: 4 : 3 as the picture.
  near $(( w * 3 )) $(( h * 4 )) 8 || fail "$1: the picture shows cut, ${w}x$h"
  near $(( x + w )) $(( wx + ww )) 1 || near $(( y + h )) $(( wy + wh )) 1 ||
    fail "$1: the picture does not reach the window's right or bottom edge"
}

# Resizing: fitted, the picture follows; zoomed, 0 fits the window as it is now.
make_picture "$work/bild.png" 1600 1200
open_full_view "$work/bild.png"
resize_full_view 500 350
expect_fitted "resized to 500 x 350"
keys_to "$full" 1
resize_full_view 1400 900
keys_to "$full" 0
expect_fitted "zoomed, resized to 1400 x 900 and 0"
keys_to "$full" 1
resize_full_view 500 350
keys_to "$full" 0
expect_fitted "zoomed, resized to 500 x 350 and 0"
close_program

# L: 100 % and the centre stay for the next two pictures of the folder.
mkdir "$work/ordner"
for name in 1 2 3; do "$PROBE" grid "$work/ordner/$name.png" 1600 1200; done
open_full_view "$work/ordner/1.png"
keys_to "$full" 1 Right Down
read -r rx ry rw rh < <(on_screen 255 0 0) || fail "no red marker at 100 %"
near "$rw" 40 1 && near "$rh" 40 1 || fail "the 40-pixel marker shows ${rw}x$rh at 100 %"
keys_to "$full" l
for name in 2 3; do
  keys_to "$full" Next
  wait_for windows_titled "$work/ordner/$name.png" 10 >/dev/null || fail "Next did not show $name.png"
  sleep 0.5
  read -r x y w h < <(on_screen 255 0 0) || fail "$name.png: no red marker"
  echo "$name.png: the marker ${w}x$h at $x,$y (before ${rw}x$rh at $rx,$ry)" >&2
  [ "$x $y $w $h" = "$rx $ry $rw $rh" ] || fail "$name.png does not keep 100 % and the centre"
done
close_program

# F11 during a slideshow of three pictures at 2 s each.
"$PROBE" make "$work/rot.jpg" 640 480 255 0 0
"$PROBE" make "$work/gruen.jpg" 640 480 0 255 0
"$PROBE" make "$work/blau.jpg" 640 480 0 0 255
printf '%s\r\n' "$work/rot.jpg" "$work/gruen.jpg" "$work/blau.jpg" > "$work/liste.dia"

click_control() {
  local x y
  read -r x y _ _ < <(window_geometry "$1")
  xdotool mousemove $(( x + ($2 + $4 / 2) / 15 )) $(( y + ${6:-0} + ($3 + $5 / 2) / 15 )) click 1
}
"$QUORVANE" &
program=$!
main=$(wait_for main_windows "" 20) || fail "no main window"
read -r mx my mw height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))
click_control "$main" 2880 120 975 375 "$menu"  # "Dia-Show"
slideshow=$(wait_for windows_titled Diashow 10) || fail "Dia-Show opened no slideshow window"
click_control "$slideshow" 2520 120 615 615  # "Gespeicherte Liste öffnen"
answer_file_dialog "Öffnen" "$work/liste.dia" || fail "the open dialog did not take the typed path"
sleep 1
click_control "$slideshow" 3120 3600 1335 495  # "Start"

red=$(wait_for windows_titled "$work/rot.jpg" 10) || fail "rot.jpg was not shown"
keys_to "$red" F11
# While the show goes on, a point of the main window shows only the pictures or black.
"$PROBE" sample $(( mx + mw / 2 )) $(( my + height / 2 )) 10000 >"$work/samples.log" &
sampler=$!
for name in gruen blau; do
  window=$(wait_for windows_titled "$work/$name.jpg" 5) || fail "$name.jpg was not shown"
  deadline=$(( $(now_ms) + 1500 ))
  while :; do
    geometry=$(window_geometry "$window")
    [ "$geometry" = "0 0 1600 1200" ] && break
    (( $(now_ms) < deadline )) || fail "$name.jpg is not fullscreen: $geometry"
    sleep 0.05
  done
  echo "$name.jpg: fullscreen $geometry" >&2
done
sleep 0.3
kill "$sampler"
wait "$sampler" 2>/dev/null || true
echo "colours seen at the main window's middle:" >&2
cat "$work/samples.log" >&2
awk '{ r = $2; g = $3; b = $4
       red = r > 200 && g < 60 && b < 60; green = g > 200 && r < 60 && b < 60
       blue = b > 200 && r < 60 && g < 60; black = r + g + b < 40
       if (!(red || green || blue || black)) { bad = 1 } } END { exit bad }' "$work/samples.log" ||
  fail "between the pictures something else showed"
# Esc on the third picture: back in a window of the design size, the window manager's again.
# (Qt makes it a new X window.)
xdotool key Escape
windowed() { quorvane_windows | awk -F '\t' -v t="$1" '$2 == t && $3 == "860x595" {print $1}'; }
wait_for windowed "$work/blau.jpg" 5 >/dev/null || fail "Esc did not give the third picture its window"
ende=$(wait_for windows_titled Ende 10) || fail "no end message"
keys_to "$ende" Return
close_program
echo "1 passed, 0 failed"
