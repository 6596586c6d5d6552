#!/usr/bin/env bash
# A camera RAW file (a DNG of 1200 x 900, red with a blue square of 100 x 100 in its middle, and
# a preview of 600 x 450) with the real program: fitted into the main window (from its preview)
# and into the full view (developed: the view is larger than the preview), and at 100 % (the
# square 100 pixels wide). Stepping onto a truncated and a corrupt DNG gives one beep each, and
# the program goes on.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb 1280x1024
RAW_PROBE="$(dirname "$PROBE")/raw-probe"

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
folder="$work/Kamera"
mkdir -p "$folder"
"$RAW_PROBE" dng "$folder/a-bild.dng" 1200 900 600
head -c 1500000 "$folder/a-bild.dng" >"$folder/b-abgeschnitten.dng"
cp "$folder/a-bild.dng" "$folder/c-verdorben.dng"
head -c 400 /dev/urandom | dd of="$folder/c-verdorben.dng" bs=1 seek=10 conv=notrunc status=none

"$PROBE" bells >"$work/bells" &
for _ in $(seq 100); do grep -q ready "$work/bells" 2>/dev/null && break; sleep 0.05; done
grep -q ready "$work/bells" || fail "the bell watcher did not start"
bells() { grep -c '^bell$' "$work/bells" || true; }

near() { (( $1 - $2 <= $3 && $2 - $1 <= $3 )); }

# The box "x y w h" of the primary colour $2 in the part "x y w h" ($3..$6) of the screen.
box_in() {
  "$PROBE" grab "$work/screen.png"
  "$PROBE" crop "$work/screen.png" "$work/part.png" "$3" "$4" "$5" "$6"
  "$RAW_PROBE" box "$work/part.png" "$2" || fail "no $2 in the $1"
}

picture="$folder/a-bild.dng"
"$QUORVANE" "$picture" &
program=$!
main=$(wait_for windows_titled "Quorvane - $picture" 20) || fail "no main window"
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 1
read -r wx wy ww wh < <(window_geometry "$main")
xdotool mousemove $((wx + 2)) $((wy + 2))
read -r _ _ rw rh < <(box_in "main window" r "$wx" "$wy" "$ww" "$wh")
read -r _ _ bw bh < <(box_in "main window" b "$wx" "$wy" "$ww" "$wh")
echo "main window: picture ${rw}x$rh, square ${bw}x$bh"
(( rw >= 150 )) || fail "the picture shows ${rw} pixels wide in the main window"
near $(( rh * 4 )) $(( rw * 3 )) 12 || fail "the picture shows as ${rw}x$rh, not 4:3"
near $(( bw * 12 )) "$rw" 24 || fail "the square is $bw of the picture's $rw pixels"

# "Vollbild": fitted into 852 x 567, larger than the preview.
menu=$(( wh - 4245 / 15 ))
xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + menu + (120 + 375 / 2) / 15 )) click 1
full=$(wait_for windows_titled "$picture" 10) || fail "Vollbild opened no full view"
xdotool windowfocus --sync "$full" 2>/dev/null || true
sleep 1.5
read -r fx fy fw fh < <(window_geometry "$full")
read -r _ _ rw rh < <(box_in "full view" r "$fx" "$fy" "$fw" "$fh")
read -r _ _ bw bh < <(box_in "full view" b "$fx" "$fy" "$fw" "$fh")
echo "full view ${fw}x$fh: picture ${rw}x$rh, square ${bw}x$bh"
near "$rw" 756 3 && near "$rh" 567 3 || fail "the picture is not fitted into 852 x 567: ${rw}x$rh"
near $(( bw * 12 )) "$rw" 36 || fail "the square is $bw of the picture's $rw pixels"

# 100 %: the square 100 pixels wide (a pixel or two less at its edges, from demosaicing).
xdotool key 1
sleep 3
read -r _ _ bw bh < <(box_in "full view at 100 %" b "$fx" "$fy" "$fw" "$fh")
echo "100 %: square ${bw}x$bh"
near "$bw" 99 3 && near "$bh" 99 3 || fail "at 100 % the square is ${bw}x$bh"
xdotool key Escape
sleep 0.5
xdotool key Escape
wait_gone "$picture" 10 || true

# A truncated and a corrupt DNG: one beep each, the program still there.
xdotool windowfocus --sync "$main" 2>/dev/null || true
[ "$(bells)" = 0 ] || fail "$(bells) beeps before the broken files"
xdotool key Right
wait_for windows_titled "Quorvane - $folder/b-abgeschnitten.dng" 10 >/dev/null || fail "→ did not step"
sleep 1
[ "$(bells)" = 1 ] || fail "$(bells) beeps after the truncated file, not 1"
xdotool key Right
wait_for windows_titled "Quorvane - $folder/c-verdorben.dng" 10 >/dev/null || fail "→ did not step"
sleep 1
[ "$(bells)" = 2 ] || fail "$(bells) beeps after the corrupt file, not one more"
kill -0 "$program" || fail "the program ended"
"$PROBE" grab "$work/screen.png"
"$PROBE" crop "$work/screen.png" "$work/part.png" "$wx" "$wy" "$ww" "$wh"
! "$RAW_PROBE" box "$work/part.png" r >/dev/null || fail "the picture before stayed"
kill "$program"
echo "1 passed, 0 failed"
