#!/usr/bin/env bash
# Opening a picture from the desktop: the desktop entry's Exec line, with %f replaced by a path
# that holds blanks, starts the program, which shows that picture in its main window.
# $1 = the program, $2 = x11-probe.
set -euo pipefail
program=$(realpath "$1")
probe=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
source "$here/x11_session.sh"
fail() { echo "FAIL: $*" >&2; exit 1; }

picture="$session_dir/Meine Bilder/rotes Bild 640x480.jpg"
mkdir -p "$(dirname "$picture")"
"$probe" solid "$picture" 640 480 220 30 40

# A desktop splits the Exec value into arguments and puts the chosen file, as one argument,
# in place of %f; the program is found on the PATH.
exec_line=$(sed -n 's/^Exec=//p' "$here/../../resources/quorvane.desktop")
read -r -a words <<<"$exec_line"
command=()
for word in "${words[@]}"; do
    if [ "$word" = "%f" ]; then command+=("$picture"); else command+=("$word"); fi
done
[ "${command[0]}" = quorvane ] || fail "the Exec line starts ${command[0]}"

start_xvfb 1280x1024
PATH="$(dirname "$program"):$PATH" run_background "${command[@]}"

window=$(wait_for_window "Quorvane - $picture" 20) || fail "no main window titled with the path"
sleep 0.5  # let the picture be painted
"$probe" grab "$session_dir/screen.png"
read -r x y w h < <("$probe" rect "$session_dir/screen.png" 220 30 40) ||
    fail "the picture's colour is not on the screen"
read -r wx wy ww wh < <(window_geometry "$window")
echo "window at $wx,$wy ${ww}x$wh; picture at $x,$y ${w}x$h"

# 640 x 480 fits to 3495 twips high: about 310 x 233 pixels, hanging from Image1's corner
# (600 twips = 40 pixels from the window's left edge).
near() { [ $(($1 - $2)) -le $3 ] && [ $(($2 - $1)) -le $3 ]; }
near "$w" 310 2 && near "$h" 233 2 || fail "picture shown ${w}x$h, not about 310x233"
near "$x" $((wx + 40)) 1 || fail "picture at x=$x, not at the window's left edge + 40"
[ "$y" -gt "$wy" ] && [ $((y + h)) -le $((wy + wh)) ] || fail "picture outside the window"
echo "open with: picture shown"
