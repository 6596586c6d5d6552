#!/usr/bin/env bash
# OpenEXR and QOI pictures with the real program, each decoded in the sandboxed workers:
# - a tiled OpenEXR with mipmap levels and a QOI show fitted in the main window and in the full
#   view, their markers where the picture puts them;
# - a double-click in the full view shows a 1-pixel checkerboard of each at 100 %;
# - browsing on to a cut OpenEXR and to a QOI with a broken header gives one beep each, and the
#   program goes on.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1280x1024

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
make_exr() { "$(dirname "$PROBE")/make-exr" "$@" || fail "make-exr $*"; }
"$PROBE" grid "$work/grid.png" 1600 1200
"$PROBE" checker "$work/checker.png" 2400 1800
make_exr "$work/grid.png" "$work/raster.exr" mipmap
make_exr "$work/checker.png" "$work/schach.exr"
qoiconv "$work/grid.png" "$work/raster.qoi" >/dev/null
qoiconv "$work/checker.png" "$work/schach.qoi" >/dev/null

"$PROBE" bells >"$work/bells" &
for _ in $(seq 100); do grep -q ready "$work/bells" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/bells" || fail "the bell watcher did not start"
bells() { grep -c '^bell$' "$work/bells" || true; }

# Starts the program with $1 and waits for its main window: sets program and main.
start_program() {
  "$QUORVANE" "$1" &
  program=$!
  main=$(wait_for windows_titled "Quorvane - $1" 20) || fail "no main window for $1"
  sleep 0.7
}

# Opens "Vollbild" from the main window: sets full (the view).
open_full_view() {
  local wx wy height menu
  read -r wx wy _ height < <(window_geometry "$main")
  menu=$(( height - 4245 / 15 ))
  xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + menu + (120 + 375 / 2) / 15 )) click 1
  full=$(wait_for windows_titled "$1" 10) || fail "Vollbild opened no full view for $1"
  xdotool windowfocus --sync "$full" 2>/dev/null || true
  sleep 0.7
}

close_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# "x y w h" of the colour's pixels within the window $1 on the screen.
marker_in() {
  local wx wy ww wh
  read -r wx wy ww wh < <(window_geometry "$1")
  shift
  "$PROBE" grab "$work/screen.png"
  "$PROBE" crop "$work/screen.png" "$work/window.png" "$wx" "$wy" "$ww" "$wh"
  "$PROBE" rect "$work/window.png" "$@" || fail "colour $* is not in the window"
}

for format in exr qoi; do
  # Fitted: the red marker (40 px at 580, 380 of 1600 x 1200) lies left of and above the blue
  # one (980, 780), both smaller than in the file.
  start_program "$work/raster.$format"
  for window in main full; do
    [ "$window" = full ] && open_full_view "$work/raster.$format"
    read -r rx ry rw _ < <(marker_in "${!window}" 255 0 0)
    read -r bx by bw _ < <(marker_in "${!window}" 0 0 255)
    echo "$format $window: red at $rx,$ry ${rw}px, blue at $bx,$by ${bw}px" >&2
    (( rw < 40 && bw < 40 && rw > 2 )) || fail "$format in the $window window is not fitted"
    (( bx > rx && by > ry )) || fail "$format in the $window window: the markers are misplaced"
  done
  close_program

  # 100 %: a double-click shows the checkerboard pixel for pixel.
  start_program "$work/schach.$format"
  open_full_view "$work/schach.$format"
  read -r wx wy _ _ < <(window_geometry "$full")
  "$PROBE" grab "$work/screen.png"
  ! "$PROBE" ischecker "$work/screen.png" $(( wx + 300 )) $(( wy + 200 )) 40 40 ||
    fail "the fitted $format checkerboard already shows as one"
  xdotool mousemove $(( wx + 300 )) $(( wy + 200 )) click --repeat 2 --delay 80 1
  sleep 1.5
  "$PROBE" grab "$work/screen.png"
  "$PROBE" ischecker "$work/screen.png" $(( wx + 280 )) $(( wy + 180 )) 40 40 ||
    fail "at 100 % the $format checkerboard does not show pixel for pixel"
  echo "$format: 100 % shows the checkerboard" >&2
  close_program
done

# Broken files among good ones: a beep for each, the program goes on to the next.
folder="$work/Bilder"
mkdir -p "$folder"
cp "$work/raster.qoi" "$folder/1.qoi"
head -c $(( $(stat -c %s "$work/schach.exr") / 3 )) "$work/schach.exr" >"$folder/2.exr"
head -c 200 "$work/raster.exr" >"$folder/3.exr"
cp "$work/raster.qoi" "$folder/4.qoi"
printf '\x07' | dd of="$folder/4.qoi" bs=1 seek=12 conv=notrunc status=none  # 7 channels
cp "$work/raster.exr" "$folder/5.exr"
start_program "$folder/1.qoi"
xdotool windowfocus --sync "$main" 2>/dev/null || true
expected_bells=0
for next in 2.exr 3.exr 4.qoi 5.exr; do
  xdotool key Right
  wait_for windows_titled "Quorvane - $folder/$next" 10 >/dev/null ||
    fail "Right did not step to $next: $(xdotool getwindowname "$main")"
  sleep 1
  case $next in 3.exr | 4.qoi) expected_bells=$(( expected_bells + 1 )) ;; esac
  echo "$next: $(bells) beeps" >&2
  [ "$(bells)" = "$expected_bells" ] || fail "$(bells) beeps after $next, not $expected_bells"
done
kill -0 "$program" || fail "the program ended"
read -r _ _ rw _ < <(marker_in "$main" 255 0 0)
close_program
echo "1 passed, 0 failed"
