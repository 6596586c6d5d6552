#!/usr/bin/env bash
# The real program under Xvfb ends by itself, with status 0, once its last window is closed:
# closing the main window also closes the slideshow window and ends the program; an open about
# window keeps it running until that window is closed too. Windows are closed as their close
# box does it, never by killing the program.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

trap 'kill $(jobs -p) 2>/dev/null || true' EXIT

# Clicks the main window's inner area at x, y twips below its menu bar.
click_main() {
  local x y h
  read -r x y _ h < <(window_geometry "$1")
  xdotool mousemove $(( x + $2 / 15 )) $(( y + h - 4245 / 15 + $3 / 15 )) click 1
}

# Waits up to $2 seconds for process $1 to end; fails if it is still running, else checks that
# it ended with status 0.
expect_end() {
  local deadline=$(( $(now_ms) + $2 * 1000 )) status=0
  while kill -0 "$1" 2>/dev/null; do
    (( $(now_ms) < deadline )) || fail "$3: the program is still running"
    sleep 0.05
  done
  wait "$1" || status=$?
  (( status == 0 )) || fail "$3: the program ended with status $status"
  echo "$3: ended with status 0"
}

# The main window and the slideshow window: closing the main window ends everything.
"$QUORVANE" &
pid=$!
main=$(wait_for main_windows "" 20) || fail "no main window"
sleep 0.5  # a busy machine maps the window before it takes clicks
click_main "$main" $(( 2880 + 975 / 2 )) $(( 120 + 375 / 2 ))  # "Dia-Show"
wait_for windows_titled Diashow 10 >/dev/null || fail "Dia-Show opened no slideshow window"
"$PROBE" close "$main"
expect_end "$pid" 20 "main and slideshow window"

# The main window and the about window: the program runs on until the about window is closed.
"$QUORVANE" &
pid=$!
main=$(wait_for main_windows "" 20) || fail "no main window"
sleep 0.5
read -r x y _ h < <(window_geometry "$main")
xdotool mousemove $(( x + 20 )) $(( y + (h - 4245 / 15) / 2 )) click 1  # the menu entry "&Info"
about=$(wait_for windows_titled "Quorvane-Info" 10) || fail "no about window"
"$PROBE" close "$main"
sleep 1
kill -0 "$pid" 2>/dev/null || fail "the program ended while the about window was open"
[ -n "$(windows_titled "Quorvane-Info")" ] || fail "the about window went with the main window"
"$PROBE" close "$about"
expect_end "$pid" 20 "main and about window"
echo "1 passed, 0 failed"
