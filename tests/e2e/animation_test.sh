#!/usr/bin/env bash
# An animated GIF in the real program under Xvfb: three frames of red, green and blue shown for
# 300, 600 and 900 ms. Screenshots show each colour in turn; a pixel sampled over ten loops
# changes colour within 60 ms of the schedule, with no drift, in the main window and in the full
# view; an unmapped window takes no processor time for 2 s, and plays again once mapped.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
gif="$work/drei.gif"
"$PROBE" gif "$gif" 120 90 255,0,0,300 0,255,0,600 0,0,255,900 || fail "cannot write the GIF"

# Waits up to 3 s for a screenshot with the picture in colour "$1"; prints its "x y w h".
shows_colour() {
  local deadline=$(( $(now_ms) + 3000 ))
  while (( $(now_ms) < deadline )); do
    "$PROBE" grab "$work/screen.png"
    if "$PROBE" rect "$work/screen.png" $1 2>/dev/null; then return 0; fi
  done
  return 1
}

# Checks the colour changes the sampler printed against the frames' schedule.
check_schedule() {
  python3 - "$1" <<'PY'
import sys
colours = {(255, 0, 0): 0, (0, 255, 0): 1, (0, 0, 255): 2}
delays = [300, 600, 900]
changes = []
for line in open(sys.argv[1]):
    ms, r, g, b = map(int, line.split())
    frame = min(colours, key=lambda c: sum(abs(x - y) for x, y in zip(c, (r, g, b))))
    if sum(abs(x - y) for x, y in zip(frame, (r, g, b))) < 60:
        changes.append((ms, colours[frame]))
changes = changes[1:]  # the first line is the colour at the start, not a change
if len(changes) < 28:
    sys.exit(f"only {len(changes)} frame changes in ten loops")
t0, frame = changes[0]
expected, worst = t0, 0
for ms, shown in changes[1:]:
    expected += delays[frame]
    frame = (frame + 1) % 3
    if shown != frame:
        sys.exit(f"frame {shown} at {ms} ms, expected frame {frame}")
    worst = max(worst, abs(ms - expected))
    if abs(ms - expected) > 60:
        sys.exit(f"a frame change at {ms} ms, {ms - expected:+} ms from its schedule")
print(f"{len(changes)} frame changes, at most {worst} ms from the schedule, "
      f"the last {changes[-1][0] - expected:+} ms")
PY
}

# Samples the middle of the picture at "x y w h" over ten loops and checks the schedule.
check_playing() {
  local x=$1 y=$2 w=$3 h=$4
  "$PROBE" sample $(( x + w / 2 )) $(( y + h / 2 )) 18500 >"$work/samples.txt"
  check_schedule "$work/samples.txt" || fail "$5: frames off their schedule"
}

"$QUORVANE" "\"$gif\"" &
pid=$!
main=$(wait_for windows_titled "Quorvane - $gif" 15) || fail "no main window"
# Screenshots 100 ms apart over more than a loop: the colours come in their order.
"$PROBE" grabs "$work/shot" 24 100 || fail "no screenshots"
seen=""
for i in $(seq 1 24); do
  for colour in "255 0 0:R" "0 255 0:G" "0 0 255:B"; do
    if "$PROBE" rect "$work/shot$i.png" ${colour%:*} >/dev/null 2>&1; then
      [ "${seen: -1}" = "${colour#*:}" ] || seen+=${colour#*:}
    fi
  done
done
echo "screenshots show $seen"
[[ "RGBRGB" == *"$seen"* || "GBRGBR" == *"$seen"* || "BRGBRG" == *"$seen"* ]] && (( ${#seen} >= 4 )) ||
  fail "the screenshots show the colours $seen, not red, green and blue in turn"
read -r x y w h < <(shows_colour "0 0 255") || fail "no picture"
check_playing "$x" "$y" "$w" "$h" "main window"

# "Vollbild": the full view plays it too.
read -r wx wy _ wh < <(window_geometry "$main")
xdotool mousemove $(( wx + (1560 + 1095 / 2) / 15 )) $(( wy + wh - 4245 / 15 + (120 + 375 / 2) / 15 )) click 1
full=$(wait_for windows_titled "$gif" 10) || fail "no full view"
read -r x y w h < <(shows_colour "0 255 0") || fail "the full view never shows green"
check_playing "$x" "$y" "$w" "$h" "full view"

# Unmapped, the full view stops: the program's processor time stays flat for 2 s, and once
# mapped again it plays on from the frame it stopped on. A sampler runs across the unmapping
# and the mapping: the picture's last colour before and its first after are the same.
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
frame_colours() { grep -E ' (255 0 0|0 255 0|0 0 255)$' "$1" | cut -d' ' -f2-; }
"$PROBE" sample $(( x + w / 2 )) $(( y + h / 2 )) 1000 >"$work/stopping.txt" &
sampler=$!
sleep 0.5
xdotool windowunmap "$full"
wait "$sampler"
sleep 0.2
before=$(cpu)
sleep 2
after=$(cpu)
echo "processor time while unmapped: $(( (after - before) * 10 )) ms in 2 s"
(( after - before <= 1 )) || fail "the hidden animation took $(( (after - before) * 10 )) ms"
"$PROBE" sample $(( x + w / 2 )) $(( y + h / 2 )) 3000 >"$work/resuming.txt" &
sampler=$!
sleep 0.3
xdotool windowmap "$full"
wait "$sampler"
stopped=$(frame_colours "$work/stopping.txt" | tail -n1)
resumed=$(frame_colours "$work/resuming.txt" | head -n1)
echo "stopped on $stopped, resumed on $resumed"
[ -n "$stopped" ] && [ "$resumed" = "$stopped" ] ||
  fail "mapped again, the full view shows another frame than it stopped on"
(( $(frame_colours "$work/resuming.txt" | wc -l) >= 3 )) ||
  fail "the full view does not play again once mapped"
echo "1 passed, 0 failed"
