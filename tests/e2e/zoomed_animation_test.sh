#!/usr/bin/env bash
# A large animated GIF (1600 x 1200, red, green and blue for 300 ms each) in the real program's
# full view: at the fit it plays; after "1" shows it at 100 % it fills the whole view and goes
# on playing there, the colours in turn, rather than standing on its first frame.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1280x1024

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
gif="$work/gross.gif"
"$PROBE" gif "$gif" 1600 1200 255,0,0,300 0,255,0,300 0,0,255,300 || fail "cannot write the GIF"

# "x y w h" of the picture in any of its colours on a screenshot, waiting up to 3 s.
picture_rect() {
  local deadline=$(( $(now_ms) + 3000 )) colour
  while (( $(now_ms) < deadline )); do
    "$PROBE" grab "$work/screen.png"
    for colour in "255 0 0" "0 255 0" "0 0 255"; do
      if "$PROBE" rect "$work/screen.png" $colour 2>/dev/null; then return 0; fi
    done
  done
  return 1
}

# The frame colours a sampler at the middle of "x y w h" saw over 3 s, as letters in turn.
colours_seen() {
  "$PROBE" sample $(( $1 + $3 / 2 )) $(( $2 + $4 / 2 )) 3000 |
    awk '{p = $2 " " $3 " " $4} p == "255 0 0" {c = "R"} p == "0 255 0" {c = "G"}
         p == "0 0 255" {c = "B"} c != "" && c != last {printf "%s", c; last = c} END {print ""}'
}

"$QUORVANE" "\"$gif\"" &
main=$(wait_for windows_titled "Quorvane - $gif" 15) || fail "no main window"
sleep 0.5
read -r wx wy _ wh < <(window_geometry "$main")
xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + wh - 4245 / 15 + (120 + 375 / 2) / 15 )) click 1
full=$(wait_for windows_titled "$gif" 10) || fail "no full view"
xdotool windowfocus --sync "$full" 2>/dev/null || true
sleep 0.7

read -r x y w h < <(picture_rect) || fail "the full view shows no picture"
seen=$(colours_seen "$x" "$y" "$w" "$h")
echo "fitted: ${w}x${h}, colours $seen"
(( ${#seen} >= 4 )) || fail "fitted, the animation does not play: $seen"

xdotool key 1
sleep 1
read -r x2 y2 w2 h2 < <(picture_rect) || fail "at 100 % the full view shows no picture"
(( w2 > w )) || fail "\"1\" did not zoom: ${w}x${h} -> ${w2}x${h2}"
seen=$(colours_seen "$x2" "$y2" "$w2" "$h2")
echo "at 100 %: ${w2}x${h2}, colours $seen"
[[ "RGBRGBRGBRGB" == *"$seen"* || "GBRGBRGBRGBR" == *"$seen"* || "BRGBRGBRGBRG" == *"$seen"* ]] &&
  (( ${#seen} >= 4 )) || fail "zoomed, the animation does not play in turn: $seen"
echo "1 passed, 0 failed"
