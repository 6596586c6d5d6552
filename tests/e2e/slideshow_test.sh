#!/usr/bin/env bash
# The real program under Xvfb: "Dia-Show" opens the slideshow window, a list file of three
# pictures is loaded through the real file dialog (its path typed in), the slider is put at its
# shortest pace, and the show runs at 1 s per picture in the full view, in the list's order, and
# ends with the message box "Ende".
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# Waits up to $2 seconds until no visible window is titled $1.
# Clicks the middle of a control of window $1 placed at left $2, top $3, width $4, height $5
# twips in the window's inner area (at $6 pixels below its top: the menu bar).
click_control() {
  local x y
  read -r x y _ _ < <(window_geometry "$1")
  xdotool mousemove $(( x + ($2 + $4 / 2) / 15 )) $(( y + ${6:-0} + ($3 + $5 / 2) / 15 )) click 1
}

# Three 640 x 480 pictures, red, green and blue, and a list file naming them.
"$PROBE" make "$work/rot.jpg" 640 480 255 0 0
"$PROBE" make "$work/gruen.jpg" 640 480 0 255 0
"$PROBE" make "$work/blau.jpg" 640 480 0 0 255
printf '%s\r\n' "$work/rot.jpg" "$work/gruen.jpg" "$work/blau.jpg" > "$work/liste.dia"

"$QUORVANE" &
main=$(wait_for main_windows "" 20) || fail "no main window"
read -r _ _ _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))
click_control "$main" 2880 120 975 375 "$menu"  # "Dia-Show"
slideshow=$(wait_for windows_titled Diashow 10) || fail "Dia-Show opened no slideshow window"

# "Gespeicherte Liste öffnen"; the path is typed into the dialog's file name field.
click_control "$slideshow" 2520 120 615 615
answer_file_dialog "Öffnen" "$work/liste.dia" || fail "the open dialog did not take the typed path"

# The full view's caption is the picture's path. A recorder notes when each caption is seen,
# so the pace is measured while the red picture is being checked. It starts before "Start".
"$PROBE" watch "$work/" >"$work/captions.log" &
recorder=$!

# Whether the slider shows its minimum: Fusion fills the groove left of the handle with the
# highlight colour, and at the minimum there is no such part. Exit 2 of `rect`: none found.
slider_shows_minimum() {
  local x y status=0
  read -r x y _ _ < <(window_geometry "$slideshow")
  "$PROBE" grab "$work/screen.png"
  "$PROBE" crop "$work/screen.png" "$work/slider.png" $(( x + 3120 / 15 )) $(( y + 2880 / 15 )) \
    $(( 2175 / 15 )) $(( 255 / 15 ))
  "$PROBE" rect "$work/slider.png" 48 140 198 >/dev/null || status=$?
  (( status == 2 ))
}
# First the slider as the window shows it again after the dialog: at its design value, 2000 ms.
deadline=$(( $(now_ms) + 10000 ))
while slider_shows_minimum; do
  (( $(now_ms) < deadline )) || fail "the slider does not show its design value 2000 ms"
  sleep 0.05
done

# A click at the slider's left end pages it down to its minimum, 1000 ms, and Home keeps it
# there; then "Start". Start reads the slider, so it is pressed only once the slider shows its
# minimum. A click in the moment after a file dialog closes can go astray: Qt's name completion
# list of the dialog's file name field may still hold the pointer until the dialog is destroyed
# (about 0.1 s under AddressSanitizer), and the Home key then goes to the focused button. So the
# click is made again when the slider does not show its minimum within half a second: a click
# that was taken starts the steps at 1 s (the timer is on from the window's creation), and Start,
# which begins them again, must come before the first.
for attempt in 1 2 3 4; do
  click_control "$slideshow" 3120 2880 60 255
  xdotool key Home
  deadline=$(( $(now_ms) + 500 ))
  until slider_shows_minimum || (( $(now_ms) >= deadline )); do sleep 0.05; done
  slider_shows_minimum && break
  (( attempt < 4 )) || fail "the slider does not show its minimum after four clicks"
  echo "the slider did not take click $attempt; clicking again"
done
click_control "$slideshow" 3120 3600 1335 495
started=$(now_ms)

# The red picture as soon as the recorder sees it: it is on screen for a second only.
seen_red() { grep -q " $work/rot.jpg\$" "$work/captions.log"; }
deadline=$(( $(now_ms) + 10000 ))
until seen_red; do
  (( $(now_ms) < deadline )) || fail "rot.jpg was not shown"
  sleep 0.02
done
# 640 x 480 fitted to 8500 twips of height: about 11333 x 8500 twips, 755 x 567 pixels.
"$PROBE" grab "$work/screen.png"
read -r _ _ w h < <("$PROBE" rect "$work/screen.png" 255 0 0) || fail "no red picture"
echo "red picture shown $((w * 15)) x $((h * 15)) twips"
(( w >= 752 && w <= 758 && h >= 564 && h <= 570 )) || fail "red picture is ${w}x$h px"

ende=$(wait_for windows_titled Ende 10) || fail "no end message"
echo "three pictures at 1 s: the end message came $(( $(now_ms) - started )) ms after Start (ideal 4000)"
kill "$recorder"

# The three came in the list's order, one a second: the slider is at 1000 ms. From the first to
# the last is two steps, 2 s (at the slider's design value of 2000 ms it would be 4 s); the
# recorder sees each caption within a few milliseconds.
first=
previous=
for name in rot gruen blau; do
  shown=$(awk -v t="$work/$name.jpg" '{ time = $1; sub(/^[0-9]+ /, "") } $0 == t { print time; exit }' \
    "$work/captions.log")
  [ -n "$shown" ] || fail "$name.jpg was not shown"
  if [ -n "$previous" ]; then
    echo "$name.jpg seen $(( shown - previous )) ms after the picture before"
    (( shown > previous )) || fail "$name.jpg came before the picture before it"
  fi
  first=${first:-$shown}
  previous=$shown
done
(( previous - first >= 1400 && previous - first <= 3000 )) ||
  fail "three pictures took $(( previous - first )) ms from the first to the last, not 2 s"

xdotool windowfocus --sync "$ende" 2>/dev/null || true
xdotool key Return
wait_gone Ende 5 || fail "the end message did not close"
sleep 0.3
[ -n "$(main_windows)" ] || fail "the main window is not shown after the end"
[ -n "$(windows_titled Diashow)" ] || fail "the slideshow window went away"
echo "1 passed, 0 failed"
