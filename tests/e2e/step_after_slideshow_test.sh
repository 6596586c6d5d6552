#!/usr/bin/env bash
# After a slideshow the main window has no current path (the show's end empties it) but still
# shows its picture: → steps from that picture to the next file of its folder. The program starts
# on the red 1.png of a folder of red, green and blue pictures; a one-picture show of a yellow
# picture elsewhere ends with "Diashow beendet"; once that is answered and the full view has
# gone, → brings the green 2.png into the main window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/Ordner" "$work/Show"
"$PROBE" make "$work/Ordner/1.png" 300 200 255 0 0
"$PROBE" make "$work/Ordner/2.png" 300 200 0 255 0
"$PROBE" make "$work/Ordner/3.png" 300 200 0 0 255
"$PROBE" make "$work/Show/gelb.png" 300 200 255 255 0
printf '%s\r\n' "$work/Show/gelb.png" >"$work/liste.dia"

# Clicks the middle of a control of window $1 placed at left $2, top $3, width $4, height $5
# twips in the window's inner area (at $6 pixels below its top: the menu bar).
click_control() {
  local x y
  read -r x y _ _ < <(window_geometry "$1")
  xdotool mousemove $(( x + ($2 + $4 / 2) / 15 )) $(( y + ${6:-0} + ($3 + $5 / 2) / 15 )) click 1
}

# Whether the main window shows a picture of the colour R G B: a part of at least 100 x 60 pixels
# of that colour inside its area.
main_shows() {
  local x y w h status=0
  read -r x y w h < <(window_geometry "$main")
  "$PROBE" grab "$work/screen.png"
  "$PROBE" crop "$work/screen.png" "$work/main.png" "$x" "$y" "$w" "$h"
  read -r _ _ w h < <("$PROBE" rect "$work/main.png" "$@") || status=$?
  (( status == 0 && w >= 100 && h >= 60 ))
}

# Waits up to 10 s for the main window to show a picture of colour R G B.
wait_main_shows() {
  local deadline=$(( $(now_ms) + 10000 ))
  until main_shows "$@"; do
    (( $(now_ms) < deadline )) || return 1
    sleep 0.1
  done
}

"$QUORVANE" "$work/Ordner/1.png" &
main=$(wait_for windows_titled "Quorvane - $work/Ordner/1.png" 20) || fail "no main window"
wait_main_shows 255 0 0 || fail "the main window does not show the red 1.png"
read -r _ _ _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))

# "Dia-Show", the list loaded through the file dialog, "Start" at the slider's design pace.
click_control "$main" 2880 120 975 375 "$menu"
slideshow=$(wait_for windows_titled Diashow 10) || fail "Dia-Show opened no slideshow window"
click_control "$slideshow" 2520 120 615 615  # "Gespeicherte Liste öffnen"
answer_file_dialog "Öffnen" "$work/liste.dia" || fail "the open dialog did not take the typed path"
sleep 0.5
click_control "$slideshow" 3120 3600 1335 495  # "Start"
wait_for windows_titled "$work/Show/gelb.png" 15 >/dev/null || fail "the show did not show gelb.png"

ende=$(wait_for windows_titled Ende 15) || fail "no end message"
xdotool windowfocus --sync "$ende" 2>/dev/null || true
xdotool key Return
wait_gone Ende 5 || fail "the end message did not close"
wait_gone "$work/Show/gelb.png" 5 || fail "the full view did not close after the end"
main=$(wait_for main_windows "" 10) || fail "the main window is not shown after the end"
wait_main_shows 255 0 0 || fail "the main window does not show its red picture after the end"
echo "after the end the main window shows 1.png"

# → in the main window: the next file of the shown picture's folder, not of the show's.
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
xdotool key Right
wait_main_shows 0 255 0 ||
  fail "→ after the show did not bring the green 2.png: $(xdotool getwindowname "$main")"
[ "$(xdotool getwindowname "$main")" = "Quorvane - $work/Ordner/2.png" ] ||
  fail "the caption after → is not 2.png's: $(xdotool getwindowname "$main")"
echo "→ after the show: 2.png"
echo "1 passed, 0 failed"
