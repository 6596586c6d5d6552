#!/usr/bin/env bash
# The screen's colour profile: with a profile on the root window (_ICC_PROFILE) whose red and
# green are swapped, a red picture is shown green; once the profile is removed it shows red
# again, and applied anew green again, all without starting the program anew.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
picture="$work/rot.png"
"$PROBE" make "$picture" 320 240 255 0 0
"$(dirname "$PROBE")/swapped-profile" "$work/swapped.icc"
apply_profile() { "$PROBE" rootbytes _ICC_PROFILE "$work/swapped.icc"; }
apply_profile
set_bytes=$(( $(xprop -root -len 1000000 _ICC_PROFILE | tr -cd ',' | wc -c) + 1 ))
[ "$set_bytes" = "$(stat -c %s "$work/swapped.icc")" ] || fail "the profile was set as $set_bytes bytes"

# Waits up to 10 s for the colour R G B to cover about the fitted picture's area on the screen.
wait_for_colour() {
  local deadline=$(( $(now_ms) + 10000 )) x y w h
  while (( $(now_ms) < deadline )); do
    "$PROBE" grab "$work/screen.png"
    if read -r x y w h < <("$PROBE" rect "$work/screen.png" "$@"); then
      if (( w >= 300 && h >= 220 )); then echo "$x $y $w $h"; return 0; fi
    fi
    sleep 0.1
  done
  return 1
}
shows_no() { ! "$PROBE" rect "$work/screen.png" "$@" >/dev/null; }

"$QUORVANE" "$picture" &
wait_for windows_titled "Quorvane - $picture" 20 >/dev/null || fail "no main window for the picture"

at=$(wait_for_colour 0 255 0) || fail "the red picture is not shown green through the swapped profile"
echo "green through the profile at $at"
shows_no 255 0 0 || fail "red is still on the screen under the swapped profile"

xprop -root -remove _ICC_PROFILE
at=$(wait_for_colour 255 0 0) || fail "the picture does not turn red once the profile is removed"
echo "red without a profile at $at"
shows_no 0 255 0 || fail "green stays on the screen without a profile"

apply_profile
at=$(wait_for_colour 0 255 0) || fail "the picture does not turn green for a profile applied anew"
echo "green again at $at"
echo "1 passed, 0 failed"
