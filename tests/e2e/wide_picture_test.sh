#!/usr/bin/env bash
# A wide picture (1200 x 400) is shown whole: in the main window fitted to the box's width, about
# 337 x 112 pixels, and in the full view ("Vollbild") to the width that the window shows, about
# 852 x 284 pixels, never cut at a window's edge.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
picture="$work/Urlaub/Panorama 1200x400.jpg"
mkdir -p "$work/Urlaub"
"$PROBE" make "$picture" 1200 400 220 30 40

# Prints "x y w h" of the picture's colour on the screen, after checking it lies in window $1.
picture_in_window() {
  local x y w h wx wy ww wh
  "$PROBE" grab "$work/screen.png"
  read -r x y w h < <("$PROBE" rect "$work/screen.png" 220 30 40) ||
    fail "the picture's colour is not on the screen"
  read -r wx wy ww wh < <(window_geometry "$1")
  echo "window at $wx,$wy ${ww}x$wh; picture at $x,$y ${w}x$h" >&2
  (( x >= wx && y >= wy && x + w <= wx + ww && y + h <= wy + wh )) ||
    fail "the picture reaches beyond its window"
  echo "$x $y $w $h"
}

"$QUORVANE" "$picture" &
main=$(wait_for windows_titled "Quorvane - $picture" 20) || fail "no main window titled with the path"
sleep 0.5  # let the picture be painted
read -r x _ w h < <(picture_in_window "$main")
# Its measured size includes the picture box's one-pixel border: 337 x 112.7 pixels.
(( w >= 336 && w <= 338 && h >= 111 && h <= 114 )) || fail "main window: ${w}x$h, not about 337x112"

# "Vollbild": Command3 at 1560, 120 twips, below the menu bar.
read -r wx wy _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))
xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + menu + (120 + 375 / 2) / 15 )) click 1
full=$(wait_for windows_titled "$picture" 10) || fail "Vollbild opened no full view"
sleep 0.5
read -r _ _ w h < <(picture_in_window "$full")
(( w >= 850 && w <= 853 && h >= 282 && h <= 286 )) || fail "full view: ${w}x$h, not about 852x284"
echo "1 passed, 0 failed"
