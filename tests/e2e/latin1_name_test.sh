#!/usr/bin/env bash
# A picture whose name is Latin-1, not UTF-8, opens from the command line: the program names the
# file by the argument's bytes and shows the picture in its main window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
picture="$work/bild-"$'\xe4\xf6\xfc'".png"
# The probe names files through Qt, so the picture is made under an ASCII name and renamed.
"$PROBE" make "$work/made.png" 640 480 30 200 60
mv "$work/made.png" "$picture"
# The UTF-8 name of the same letters holds another colour: opening it instead would show.
"$PROBE" make "$work/bild-äöü.png" 640 480 200 30 200

"$QUORVANE" "$picture" &

window=$(wait_for main_windows "" 20) || fail "no main window"
sleep 0.5  # let the picture be painted
"$PROBE" grab "$work/screen.png"
read -r x y w h < <("$PROBE" rect "$work/screen.png" 30 200 60) ||
  fail "the Latin-1 named picture's colour is not on the screen"
read -r wx wy ww wh < <(window_geometry "$window")
echo "window at $wx,$wy ${ww}x$wh; picture at $x,$y ${w}x$h"
(( w >= 308 && w <= 312 && h >= 231 && h <= 235 )) || fail "picture shown ${w}x$h, not about 310x233"
(( y > wy && y + h <= wy + wh )) || fail "picture outside the window"
echo "1 passed, 0 failed"
