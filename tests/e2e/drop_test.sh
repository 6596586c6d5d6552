#!/usr/bin/env bash
# Files dragged from another client onto the windows, as a real X drag and drop: a picture
# dropped onto the main window opens as with "Öffnen" (the first of several), pictures dropped
# onto the slideshow's list are appended in the dropped order, and a folder or a remote URL is
# refused with nothing changed.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
make_picture() { "$PROBE" make "$1" "$2" "$3" 255 0 255; }
make_picture "$work/erstes.jpg" 300 200
make_picture "$work/zweites.png" 200 300
make_picture "$work/drittes.bmp" 120 80
mkdir "$work/Ordner"

# Drags from a small window in the screen's bottom-right corner to the point ($1, $2), pressing
# and releasing the left button as a person does, and prints what the source was told.
drag_to() {
  local tx=$1 ty=$2
  shift 2
  "$PROBE" drag 1200 940 "$@" >"$work/drag.log" &
  for _ in $(seq 100); do grep -q ready "$work/drag.log" 2>/dev/null && break; sleep 0.05; done
  grep -q ready "$work/drag.log" || fail "the drag source did not show"
  xdotool mousemove 1230 970 mousedown 1
  sleep 0.3
  local i
  for i in 1 2 3 4 5 6 7 8; do  # moving in steps, as a hand does
    xdotool mousemove $(( 1230 + (tx - 1230) * i / 8 )) $(( 970 + (ty - 970) * i / 8 ))
    sleep 0.1
  done
  sleep 0.3
  xdotool mouseup 1
  # The source answers at once and stays a while to hand over the data, as a file manager does.
  for _ in $(seq 100); do grep -qE '^(dropped|refused)$' "$work/drag.log" && break; sleep 0.05; done
  tail -n1 "$work/drag.log"
}

file_url() { python3 -c 'import pathlib, sys; print(pathlib.Path(sys.argv[1]).as_uri())' "$1"; }

"$QUORVANE" "$work/erstes.jpg" &
main=$(wait_for windows_titled "Quorvane - $work/erstes.jpg" 20) || fail "no main window"
read -r mx my _ mh < <(window_geometry "$main")
menu=$(( mh - 4245 / 15 ))

# Onto the main window's picture: the first of two files opens.
result=$(drag_to $((mx + 100)) $((my + menu + 90)) "$(file_url "$work/zweites.png")" "$(file_url "$work/drittes.bmp")")
[ "$result" = dropped ] || fail "the drop onto the main window was $result"
wait_for windows_titled "Quorvane - $work/zweites.png" 10 >/dev/null ||
  fail "the dropped picture did not open: $(xdotool getwindowname "$main")"
"$PROBE" grab "$work/screen.png"
read -r _ _ w h < <("$PROBE" rect "$work/screen.png" 255 0 255) || fail "no dropped picture shown"
(( h > w )) || fail "the shown picture is ${w}x$h, not the portrait zweites.png"
echo "a drop onto the main window opened the first file"

# A folder and a remote URL are refused, and the main window keeps its picture.
for refused in "$(file_url "$work/Ordner")" "https://example.org/bild.jpg"; do
  result=$(drag_to $((mx + 100)) $((my + menu + 90)) "$refused")
  [ "$result" = refused ] || fail "dropping $refused was $result, not refused"
done
sleep 0.3
[ "$(xdotool getwindowname "$main")" = "Quorvane - $work/zweites.png" ] ||
  fail "a refused drop changed the main window: $(xdotool getwindowname "$main")"
echo "a folder and a remote URL were refused"

# Onto the slideshow's list: appended in the dropped order, after what "Dateien auswählen"
# would have added; the list is then saved through "Liste speichern unter" and read back.
xdotool mousemove $(( mx + (2880 + 975 / 2) / 15 )) $(( my + menu + (120 + 375 / 2) / 15 )) click 1
slideshow=$(wait_for windows_titled Diashow 10) || fail "Dia-Show opened no slideshow window"
read -r sx sy _ _ < <(window_geometry "$slideshow")
list_x=$(( sx + (120 + 3975 / 2) / 15 )) list_y=$(( sy + (960 + 1620 / 2) / 15 ))
drag_to "$list_x" "$list_y" "$(file_url "$work/drittes.bmp")" "$(file_url "$work/erstes.jpg")" >/dev/null
drag_to "$list_x" "$list_y" "$(file_url "$work/zweites.png")" >/dev/null
result=$(drag_to "$list_x" "$list_y" "$(file_url "$work/Ordner")")
[ "$result" = refused ] || fail "dropping a folder onto the list was $result, not refused"
xdotool mousemove $(( sx + (1800 + 615 / 2) / 15 )) $(( sy + (120 + 615 / 2) / 15 )) click 1
answer_file_dialog "Speichern unter" "$work/liste.dia" || fail "the save dialog did not take the path"
for _ in $(seq 50); do [ -s "$work/liste.dia" ] && break; sleep 0.1; done
expected=$(printf '%s\r\n' "$work/drittes.bmp" "$work/erstes.jpg" "$work/zweites.png")
[ "$(cat "$work/liste.dia")" = "$expected" ] ||
  fail "the saved list is not the dropped files in order: $(od -c "$work/liste.dia" | head)"
echo "drops onto the slideshow's list were appended in order"
echo "1 passed, 0 failed"
