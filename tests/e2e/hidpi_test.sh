#!/usr/bin/env bash
# At QT_SCALE_FACTOR=2 the real program keeps its places in twips, doubled on the screen: the
# main window opens at 4740, 2100 twips = 632, 280 screen pixels and a 4:3 picture covers about
# 620 x 466 screen pixels from Image1's corner.
# $1 = the program, $2 = x11-probe.
set -euo pipefail
program=$(realpath "$1")
probe=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
source "$here/x11_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

picture=$session_dir/blue.jpg
"$probe" solid "$picture" 1280 960 30 60 220

start_xvfb 1600x1200
QT_SCALE_FACTOR=2 run_background "$program" "$picture"
window=$(wait_for_window "Quorvane - $picture" 20) || fail "no main window"
sleep 0.5
"$probe" grab "$session_dir/screen.png"
read -r x y w h < <("$probe" rect "$session_dir/screen.png" 30 60 220) || fail "no picture shown"
read -r wx wy ww wh < <(window_geometry "$window")
echo "window at $wx,$wy ${ww}x$wh; picture at $x,$y ${w}x$h"

near() { [ $(($1 - $2)) -le $3 ] && [ $(($2 - $1)) -le $3 ]; }
near "$wx" 632 1 && near "$wy" 280 1 || fail "window at $wx,$wy, not at 632,280"
near "$ww" 798 2 || fail "window ${ww} wide, not 2 x 399"
near "$w" 620 4 && near "$h" 466 4 || fail "picture ${w}x$h, not about 620x466"
near "$x" $((wx + 80)) 2 || fail "picture at x=$x, not at the window's left edge + 80"
echo "hidpi: places and picture doubled"
