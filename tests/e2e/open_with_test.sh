#!/usr/bin/env bash
# Opening a picture from the desktop: the desktop entry's Exec line, with %f replaced by a path
# that holds blanks, starts the program, which shows that picture in its main window.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
picture="$work/Meine Bilder/rotes Bild 640x480.jpg"
mkdir -p "$(dirname "$picture")"
"$PROBE" make "$picture" 640 480 220 30 40

# A desktop splits the Exec value into arguments and puts the chosen file, as one argument,
# in place of %f; the program is found on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$(dirname "$0")/../../resources/quorvane.desktop")
read -r -a words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
  if [ "$word" = "%f" ]; then command+=("$picture"); else command+=("$word"); fi
done
[ "${command[0]}" = quorvane ] || fail "the Exec line starts ${command[0]}"
PATH="$(dirname "$(realpath "$QUORVANE")"):$PATH" "${command[@]}" &

window=$(wait_for windows_titled "Quorvane - $picture" 20) || fail "no main window titled with the path"
sleep 0.5  # let the picture be painted
"$PROBE" grab "$work/screen.png"
read -r x y w h < <("$PROBE" rect "$work/screen.png" 220 30 40) ||
  fail "the picture's colour is not on the screen"
read -r wx wy ww wh < <(window_geometry "$window")
echo "window at $wx,$wy ${ww}x$wh; picture at $x,$y ${w}x$h"

# 640 x 480 fits to 3495 twips high: about 310 x 233 pixels, hanging from Image1's corner
# (600 twips = 40 pixels from the window's left edge).
(( w >= 308 && w <= 312 && h >= 231 && h <= 235 )) || fail "picture shown ${w}x$h, not about 310x233"
(( x >= wx + 39 && x <= wx + 41 )) || fail "picture at x=$x, not at the window's left edge + 40"
(( y > wy && y + h <= wy + wh )) || fail "picture outside the window"
echo "1 passed, 0 failed"
