#!/usr/bin/env bash
# The real program under Xvfb, started as a desktop does with one quoted path holding a blank:
# the splash comes first, the main window about 1.5 s later titled with the path, the picture
# fitted into the display box. A file that is not a picture leaves the program running.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/Meine Bilder"

# start_and_measure PICTURE W H: starts with "PICTURE" (quotes included) and checks the fit.
start_and_measure() {
  local picture=$1 want_w=$2 want_h=$3 t0 t_splash t_main splash main
  t0=$(now_ms)
  "$QUORVANE" "\"$picture\"" &
  local pid=$!
  # The splash: 7290 x 4170 twips, no title bar.
  splash=$(wait_for windows_sized 486x278 10) || fail "no splash window"
  t_splash=$(now_ms)
  [ -z "$(windows_titled "Quorvane - $picture")" ] || fail "main window shown with the splash"
  main=$(wait_for windows_titled "Quorvane - $picture" 10) || fail "no main window titled with the path"
  t_main=$(now_ms)
  local waited=$(( t_main - t_splash ))
  echo "splash after $(( t_splash - t0 )) ms, main window $waited ms after the splash"
  (( waited >= 1400 && waited <= 4000 )) || fail "main window after $waited ms, not about 1.5 s"
  [ -z "$(windows_sized 486x278)" ] || fail "splash still up"

  sleep 0.3
  "$PROBE" grab "$work/screen.png"
  read -r _ _ w h < <("$PROBE" rect "$work/screen.png" 255 0 255) || fail "picture not shown"
  echo "picture shown $((w * 15)) x $((h * 15)) twips"
  (( w >= want_w - 2 && w <= want_w + 2 && h >= want_h - 1 && h <= want_h + 1 )) ||
    fail "picture is ${w}x${h} px, expected about ${want_w}x${want_h}"
  kill "$pid"; wait "$pid" 2>/dev/null || true
}

make_picture "$work/Meine Bilder/quer.jpg" 640 480
make_picture "$work/Meine Bilder/hoch.jpg" 480 640
start_and_measure "$work/Meine Bilder/quer.jpg" 310 233  # about 4660 x 3495 twips
start_and_measure "$work/Meine Bilder/hoch.jpg" 175 233  # about 2621 x 3495 twips

# Not a picture: the window opens titled with the path and the program keeps running.
echo "kein Bild" > "$work/Meine Bilder/text.jpg"
"$QUORVANE" "\"$work/Meine Bilder/text.jpg\"" &
pid=$!
wait_for windows_titled "Quorvane - $work/Meine Bilder/text.jpg" 10 >/dev/null ||
  fail "no window for a text file"
sleep 0.5
kill -0 "$pid" || fail "program ended on a text file"
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "1 passed, 0 failed"
