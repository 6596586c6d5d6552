#!/usr/bin/env bash
# JPEG 2000 pictures in the real program, made with opj_compress from pictures the probe writes:
# - a JP2 file shows fitted in the main window and in the full view as the same picture as PNG
#   does (its red marker as large and in the same place);
# - a double-click in the full view shows a JP2 checkerboard at 100 %, pixel for pixel;
# - stepping through a folder, a truncated JP2 and a corrupt codestream give one beep each and
#   their caption, and the program goes on to the next picture.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1280x1024

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
"$PROBE" grid "$work/raster.png" 1600 1200
"$PROBE" checker "$work/schach.png" 1600 1200
opj_compress -i "$work/raster.png" -o "$work/raster.jp2" -n 6 >/dev/null
opj_compress -i "$work/schach.png" -o "$work/schach.jp2" -n 6 >/dev/null

"$PROBE" bells >"$work/bells" &
for _ in $(seq 100); do grep -q ready "$work/bells" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/bells" || fail "the bell watcher did not start"
bells() { grep -c '^bell$' "$work/bells" || true; }

# Prints the position "x y" and size "w h" of the red marker on the screen.
marker() {
  "$PROBE" grab "$work/screen.png"
  "$PROBE" rect "$work/screen.png" 255 0 0 || fail "the red marker is not on the screen"
}

# Starts the program with $1: sets program (its pid) and main (its window).
start_with() {
  "$QUORVANE" "$1" &
  program=$!
  main=$(wait_for windows_titled "Quorvane - $1" 20) || fail "no main window for $1"
  sleep 1
}

# Opens "Vollbild" for the picture $1 shown in the main window: sets full (the view).
open_full_view() {
  local wx wy height menu
  read -r wx wy _ height < <(window_geometry "$main")
  menu=$(( height - 4245 / 15 ))
  xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + menu + (120 + 375 / 2) / 15 )) click 1
  full=$(wait_for windows_titled "$1" 10) || fail "Vollbild opened no full view"
  xdotool windowfocus --sync "$full" 2>/dev/null || true
  sleep 1
}

close_program() {
  kill "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

# The PNG and the JP2, in the main window and in the full view: the marker alike.
for picture in raster.png raster.jp2; do
  start_with "$work/$picture"
  read -r mx my mw mh < <(marker)
  open_full_view "$work/$picture"
  read -r fx fy fw fh < <(marker)
  echo "$picture: main window marker $mx,$my ${mw}x$mh, full view $fx,$fy ${fw}x$fh" >&2
  eval "main_$(basename "$picture" | tr . _)='$mx $my $mw $mh'"
  eval "full_$(basename "$picture" | tr . _)='$fx $fy $fw $fh'"
  close_program
  sleep 0.5
done
near() { (( $1 - $2 <= $3 && $2 - $1 <= $3 )); }
alike() {
  local a=($1) b=($2) i
  for i in 0 1 2 3; do near "${a[$i]}" "${b[$i]}" 1 || return 1; done
}
alike "$main_raster_png" "$main_raster_jp2" ||
  fail "fitted in the main window the JP2 is not shown as the PNG: $main_raster_jp2, $main_raster_png"
alike "$full_raster_png" "$full_raster_jp2" ||
  fail "fitted in the full view the JP2 is not shown as the PNG: $full_raster_jp2, $full_raster_png"
(( ${full_raster_jp2##* } > 10 )) || fail "the fitted JP2's marker is too small to tell"

# 100 %: the checkerboard fitted is grey, after a double-click pixel for pixel.
start_with "$work/schach.jp2"
open_full_view "$work/schach.jp2"
read -r wx wy _ _ < <(window_geometry "$full")
"$PROBE" grab "$work/screen.png"
! "$PROBE" ischecker "$work/screen.png" $(( wx + 300 )) $(( wy + 200 )) 40 40 ||
  fail "the fitted JP2 checkerboard already shows as one"
xdotool mousemove $(( wx + 300 )) $(( wy + 200 )) click --repeat 2 --delay 80 1
sleep 1.5
"$PROBE" grab "$work/screen.png"
"$PROBE" ischecker "$work/screen.png" $(( wx + 280 )) $(( wy + 180 )) 40 40 ||
  fail "after a double-click the JP2 checkerboard does not show pixel for pixel"
close_program
[ "$(bells)" = 0 ] || fail "$(bells) beeps for good JPEG 2000 pictures"

# A folder with a truncated JP2 and a corrupt codestream between good pictures.
folder="$work/Scans"
mkdir -p "$folder"
cp "$work/raster.png" "$folder/1.png"
cp "$work/raster.jp2" "$folder/2.jp2"
head -c $(( $(stat -c %s "$work/raster.jp2") / 2 )) "$work/raster.jp2" >"$folder/3.jp2"
opj_compress -i "$work/raster.png" -o "$folder/4.j2k" -n 6 >/dev/null
printf '\0\0\0\0\0\0\0\0' | dd of="$folder/4.j2k" bs=1 seek=6 conv=notrunc status=none
cp "$work/raster.jp2" "$folder/5.jp2"

start_with "$folder/1.png"
xdotool windowfocus --sync "$main" 2>/dev/null || true
step() {
  xdotool key Right
  wait_for windows_titled "Quorvane - $folder/$1" 10 >/dev/null ||
    fail "after Right the caption is not $1: $(xdotool getwindowname "$main")"
  sleep 1
  [ "$(bells)" = "$2" ] || fail "$(bells) beeps at $1, not $2"
  echo "Right -> $1, $2 beeps" >&2
}
step 2.jp2 0
step 3.jp2 1  # truncated
step 4.j2k 2  # its header's sizes zeroed
step 5.jp2 2
kill -0 "$program" || fail "the program ended"
read -r _ _ w _ < <(marker)
[ "$w" -gt 0 ] || fail "the last JP2 does not show"
close_program
echo "PASS"
