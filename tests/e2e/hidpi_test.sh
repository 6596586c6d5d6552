#!/usr/bin/env bash
# At QT_SCALE_FACTOR=2 the real program keeps its places in twips, doubled on the screen: the
# main window opens at 4740, 2100 twips = 632, 280 screen pixels and a 4:3 picture covers about
# 620 x 466 screen pixels from Image1's corner.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1600x1200

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
picture=$work/blue.jpg
"$PROBE" make "$picture" 1280 960 30 60 220

QT_SCALE_FACTOR=2 "$QUORVANE" "$picture" &
window=$(wait_for windows_titled "Quorvane - $picture" 20) || fail "no main window"
sleep 0.5
"$PROBE" grab "$work/screen.png"
read -r x y w h < <("$PROBE" rect "$work/screen.png" 30 60 220) || fail "no picture shown"
read -r wx wy ww wh < <(window_geometry "$window")
echo "window at $wx,$wy ${ww}x$wh; picture at $x,$y ${w}x$h"

(( wx >= 631 && wx <= 633 && wy >= 279 && wy <= 281 )) || fail "window at $wx,$wy, not at 632,280"
(( ww >= 796 && ww <= 800 )) || fail "window ${ww} wide, not 2 x 399"
(( w >= 616 && w <= 624 && h >= 462 && h <= 470 )) || fail "picture ${w}x$h, not about 620x466"
(( x >= wx + 78 && x <= wx + 82 )) || fail "picture at x=$x, not at the window's left edge + 80"
echo "1 passed, 0 failed"
