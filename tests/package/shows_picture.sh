#!/usr/bin/env bash
# Starts PROGRAM PICTURE on the current X display and waits for its main window titled
# "Quorvane - PICTURE"; the program is ended afterwards. Run under script/with-xvfb.
set -euo pipefail
program=$1
picture=$2
set -- "$program" unused  # lib.sh takes the program and a probe; the helpers used need no probe
source "$(dirname "$0")/../e2e/lib.sh"

"$program" "$picture" >/dev/null 2>&1 &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true' EXIT

title="Quorvane - $picture"
# The splash stays 1.5 s after the main window has loaded; then the main window shows.
id=$(wait_for windows_titled "$title" 30) || {
  kill -0 "$pid" 2>/dev/null || fail "$program ended before its main window showed"
  fail "no window titled \"$title\"; the program's windows: $(quorvane_windows | tr '\t\n' ' |')"
}
main_windows | grep -qx "$id" || fail "the window titled \"$title\" is not the main window"
