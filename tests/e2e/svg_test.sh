#!/usr/bin/env bash
# An SVG drawing with the real program: a red and a blue half meeting at x = 100.5 of 200.
# - it shows fitted in the main window and in the full view;
# - a double-click shows it at 100 %, 200 x 100 screen pixels;
# - zoomed to 800 % and beyond it is drawn anew at that scale: the edge between the halves stays
#   one screen pixel wide (enlarged from 100 % it would be 8 pixels of mixed colour);
# - a cut short SVG and a broken SVGZ beside it each give one beep when stepped onto, and the
#   program goes on, and no library's message about them reaches the terminal.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1280x1024

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
svg='<svg xmlns="http://www.w3.org/2000/svg" width="200" height="100">
<rect width="100.5" height="100" fill="#ff0000"/><rect x="100.5" width="99.5" height="100" fill="#0000ff"/>
</svg>'
printf '%s\n' "$svg" >"$work/1.svg"
printf '%s' "${svg:0:90}" >"$work/2.svg"
printf '%s\n' "$svg" | gzip -9 | head -c 60 >"$work/3.svgz"
printf 'XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX' >>"$work/3.svgz"

"$PROBE" bells >"$work/bells" &
for _ in $(seq 100); do grep -q ready "$work/bells" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/bells" || fail "the bell watcher did not start"
bells() { grep -c '^bell$' "$work/bells" || true; }

near() { (( $1 - $2 <= $3 && $2 - $1 <= $3 )); }

# Prints "x y w h" of the colour's pixels within the window (screen coordinates).
colour_in() {
  local window=$1 r=$2 g=$3 b=$4 wx wy ww wh x y w h
  read -r wx wy ww wh < <(window_geometry "$window")
  "$PROBE" grab "$work/screen.png"
  "$PROBE" crop "$work/screen.png" "$work/window.png" "$wx" "$wy" "$ww" "$wh"
  read -r x y w h < <("$PROBE" rect "$work/window.png" "$r" "$g" "$b") ||
    fail "colour $r $g $b is not in window $window"
  echo "$(( wx + x )) $(( wy + y )) $w $h"
}

# Both halves side by side in the window, together twice as wide as high (within 2 % and 3
# pixels, for the fit's rounding and the mixed columns at the edge and the sides):
# prints the width shown.
fitted_in() {
  local rx ry rw rh bx by bw bh
  read -r rx ry rw rh < <(colour_in "$1" 255 0 0)
  read -r bx by bw bh < <(colour_in "$1" 0 0 255)
  echo "fitted in $1: red $rx,$ry ${rw}x$rh, blue $bx,$by ${bw}x$bh" >&2
  near "$ry" "$by" 1 && near "$rh" "$bh" 1 && near "$bx" $(( rx + rw )) 1 ||
    fail "the halves do not meet side by side"
  near $(( rw + bw )) $(( 2 * rh )) $(( (rw + bw) / 50 + 3 )) || fail "the drawing shows as $(( rw + bw ))x$rh"
  echo $(( rw + bw ))
}

"$QUORVANE" "$work/1.svg" 2>"$work/stderr" &
program=$!
main=$(wait_for windows_titled "Quorvane - $work/1.svg" 20) || fail "no main window"
sleep 0.5
shown=$(fitted_in "$main")
(( shown > 50 )) || fail "the main window shows the drawing only ${shown} pixels wide"

# Vollbild, as zoom_test.sh opens it.
read -r wx wy _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))
xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + menu + (120 + 375 / 2) / 15 )) click 1
full=$(wait_for windows_titled "$work/1.svg" 10) || fail "Vollbild opened no full view"
xdotool windowfocus --sync "$full" 2>/dev/null || true
sleep 0.7
read -r fx fy fw fh < <(window_geometry "$full")
shown=$(fitted_in "$full")
# Fitted to the view's width, within its margin (the drawing is relatively wider than the view).
(( shown > fw * 9 / 10 && shown <= fw )) || fail "the full view shows the drawing $shown wide in a view $fw wide"

# A double-click at the edge: 100 %.
read -r rx ry rw rh < <(colour_in "$full" 255 0 0)
xdotool mousemove $(( rx + rw )) $(( ry + rh / 2 )) click --repeat 2 --delay 80 1
sleep 1
read -r rx ry rw rh < <(colour_in "$full" 255 0 0)
read -r bx _ bw _ < <(colour_in "$full" 0 0 255)
echo "100 %: red ${rw}x$rh at $rx, blue ${bw} at $bx" >&2
near "$rh" 100 1 && near $(( rw + bw )) 200 2 || fail "at 100 % the drawing is not 200 x 100"

# Ten wheel notches over the edge: 1.25^10, 931 %. The edge is drawn at that scale.
xdotool mousemove $(( rx + rw )) $(( ry + rh / 2 ))
for _ in $(seq 10); do xdotool click 4; sleep 0.1; done
sleep 2
read -r rx ry rw rh < <(colour_in "$full" 255 0 0)
read -r bx _ bw _ < <(colour_in "$full" 0 0 255)
gap=$(( bx - rx - rw ))
echo "931 %: red ${rw}x$rh at $rx, blue ${bw} at $bx: $gap columns between them" >&2
(( rh > 400 )) || fail "the drawing is not zoomed: red is $rh pixels high"
(( gap <= 1 )) || fail "zoomed, the edge is $gap pixels wide: enlarged, not drawn anew"

# Stepping onto the cut short SVG and the broken SVGZ: one beep each, the program goes on.
xdotool key Escape
sleep 0.5
xdotool windowfocus --sync "$main" 2>/dev/null || true
for expected in 2.svg 3.svgz; do
  before=$(bells)
  xdotool key Right
  wait_for windows_titled "Quorvane - $work/$expected" 10 >/dev/null ||
    fail "no step onto $expected: $(xdotool getwindowname "$main")"
  sleep 0.7
  [ "$(bells)" = $(( before + 1 )) ] || fail "$(( $(bells) - before )) beeps for $expected, not 1"
done
kill -0 "$program" || fail "the program ended"
xdotool key Home
wait_for windows_titled "Quorvane - $work/1.svg" 10 >/dev/null || fail "no step back to 1.svg"
sleep 0.5
fitted_in "$main" >/dev/null
kill "$program" 2>/dev/null || true
wait "$program" 2>/dev/null || true
# What librsvg and the libraries under it say about the broken files stays in the workers.
! grep -i -E 'rsvg|svg|xml|fontconfig|glib|pango|cairo' "$work/stderr" ||
  fail "the libraries spoke on the terminal"
echo "1 passed, 0 failed"
