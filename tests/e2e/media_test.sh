#!/usr/bin/env bash
# The real program under Xvfb plays a sound: "Andere Medien öffnen" chooses a generated WAV file
# in a folder with a blank in its name, the player opens without playing, "Start" plays it (the
# program reads on through the file in real time), closing the player stops and closes it and
# leaves the main window, and the program runs on.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/Meine Musik"
# ASCII only: xdotool types other characters by remapping a key, which can race under load.
song="$work/Meine Musik/Ton eins.wav"
# 10 s of an 8 kHz mono sine: 16000 bytes a second.
gst-launch-1.0 -q audiotestsrc num-buffers=100 samplesperbuffer=800 \
  ! audio/x-raw,rate=8000,channels=1 ! wavenc ! filesink location="$song"

# The read position of the program's open descriptor on the song, empty when it has none.
song_position() {
  local fd
  for fd in /proc/"$pid"/fd/*; do
    if [ "$(readlink "$fd" 2>/dev/null)" = "$song" ]; then
      awk '/^pos:/ {print $2}' /proc/"$pid"/fdinfo/"${fd##*/}"
      return
    fi
  done
}

cd "$work"
"$QUORVANE" &
pid=$!
main=$(wait_for main_windows "" 20) || fail "no main window"

# "Andere Medien öffnen": 3960, 120 twips in the window below the menu bar.
xdotool mousemove --window "$main" 328 44 click 1
answer_file_dialog "Öffnen" "$song" || fail "the file dialog did not take the typed path"
player=$(wait_for windows_titled "Medien Player" 10) || fail "no media player"
sleep 0.3
[ -z "$(song_position)" ] || fail "the song was opened before \"Start\""

# "Start": the green button.
"$PROBE" grab "$work/screen.png"
read -r x y w h < <("$PROBE" rect "$work/screen.png" 0 255 0) || fail "no Start button"
xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
deadline=$(( $(now_ms) + 5000 ))
until [ -n "$(song_position)" ]; do
  (( $(now_ms) < deadline )) || fail "\"Start\" did not open the song"
  sleep 0.05
done
# Playing on: at least half a second more of the song is read (8000 bytes), within 5 s, as a
# busy machine can hold the pipeline back for a while.
first=$(song_position)
deadline=$(( $(now_ms) + 5000 ))
until (( $(song_position) - first >= 8000 )); do
  (( $(now_ms) < deadline )) || fail "the song is not playing on (read position $(song_position))"
  sleep 0.05
done
echo "read position ${first}, then $(song_position) after $(( $(now_ms) - deadline + 5000 )) ms"

# Closing the player stops and closes the song and leaves the main window.
"$PROBE" close "$player"
deadline=$(( $(now_ms) + 5000 ))
while [ -n "$(windows_titled "Medien Player")" ] || [ -n "$(song_position)" ]; do
  (( $(now_ms) < deadline )) || fail "the player did not close, or the song stayed open"
  sleep 0.05
done
[ -n "$(main_windows)" ] || fail "main window not shown after the player closed"
kill -0 "$pid" || fail "program ended with the player"
kill "$pid"; wait "$pid" 2>/dev/null || true
echo "1 passed, 0 failed"
