#!/usr/bin/env bash
# The main window while a picture takes long to decode (every decode held 8 s through the test
# variable): the caption names the new picture at once, the old picture stays and is painted
# again when a window passes over it, a click on "Dia-Show" opens nothing until the picture is
# shown, and Esc ends a long decode with one beep, the old picture staying.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
"$PROBE" make "$work/rot.jpg" 640 480 220 30 40
"$PROBE" make "$work/blau.jpg" 640 480 30 40 220

click_control() {  # window, left, top, width, height in twips, menu bar height in pixels
  local x y
  read -r x y _ _ < <(window_geometry "$1")
  xdotool mousemove $(( x + ($2 + $4 / 2) / 15 )) $(( y + ${6:-0} + ($3 + $5 / 2) / 15 )) click 1
}
# Waits up to $4 seconds until the colour $1 $2 $3 is on the screen; prints its "x y w h".
wait_for_colour() {
  local deadline=$(( $(now_ms) + $4 * 1000 ))
  until "$PROBE" grab "$work/screen.png" && "$PROBE" rect "$work/screen.png" "$1" "$2" "$3"; do
    (( $(now_ms) < deadline )) || return 1
    sleep 0.1
  done
}

"$PROBE" bells >"$work/bells.log" &
until grep -q ready "$work/bells.log"; do sleep 0.05; done
bells() { grep -c '^bell$' "$work/bells.log" || true; }

[ -x "$HELD_QUORVANE" ] || fail "no program with held decodes given"
QUORVANE_HELD_DECODE_MS=8000 "$HELD_QUORVANE" "$work/rot.jpg" &
main=$(wait_for windows_titled "Quorvane - $work/rot.jpg" 20) || fail "no main window"
red=$(wait_for_colour 220 30 40 30) || fail "the red picture was not shown"
read -r _ _ _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))

# "Öffnen" the blue picture: the caption changes at once, the red picture stays meanwhile.
click_control "$main" 120 120 975 375 "$menu"
answer_file_dialog "Öffnen" "$work/blau.jpg" || fail "the open dialog did not take the typed path"
wait_for windows_titled "Quorvane - $work/blau.jpg" 2 >/dev/null || fail "caption not set at once"
asked=$(now_ms)

# A window passes over the picture: once it has gone, the picture is painted again.
read -r x y w h <<<"$red"
"$PROBE" cover "$x" "$y" "$w" "$h" 400
sleep 0.3
"$PROBE" grab "$work/after-cover.png"
[ "$("$PROBE" rect "$work/after-cover.png" 220 30 40 || true)" = "$red" ] ||
  fail "the red picture was not painted again after the window passed over it"

# "Dia-Show" while the picture decodes: nothing opens until the picture is shown.
click_control "$main" 2880 120 975 375 "$menu"
sleep 0.5
(( $(now_ms) - asked < 7000 )) || fail "the test was too slow to click during the decode"
[ -z "$(windows_titled Diashow)" ] || fail "Dia-Show opened while the picture decoded"
wait_for_colour 30 40 220 15 >/dev/null || fail "the blue picture was not shown"
shown=$(now_ms)
slideshow=$(wait_for windows_titled Diashow 5) || fail "the held click on Dia-Show was lost"
echo "blue picture after $(( shown - asked )) ms; then the slideshow window"
[ "$(bells)" -eq 0 ] || fail "a beep while nothing failed"

# Esc a second into a long decode: one beep, the caption as set, the blue picture stays.
"$PROBE" close "$slideshow"
wait_gone Diashow 5 || fail "the slideshow window did not close"
click_control "$main" 120 120 975 375 "$menu"
answer_file_dialog "Öffnen" "$work/rot.jpg" || fail "the open dialog did not take the typed path"
wait_for windows_titled "Quorvane - $work/rot.jpg" 2 >/dev/null || fail "caption not set at once"
sleep 1
xdotool windowfocus --sync "$main" 2>/dev/null || true
xdotool key Escape
sleep 0.5
[ "$(bells)" -eq 1 ] || fail "Esc gave $(bells) beeps, not one"
sleep 8  # the abandoned decode ends unobserved
"$PROBE" grab "$work/screen.png"
"$PROBE" rect "$work/screen.png" 30 40 220 >/dev/null || fail "the blue picture went away"
! "$PROBE" rect "$work/screen.png" 220 30 40 >/dev/null || fail "the abandoned red picture was shown"
[ -n "$(windows_titled "Quorvane - $work/rot.jpg")" ] || fail "the caption changed"
echo "1 passed, 0 failed"
