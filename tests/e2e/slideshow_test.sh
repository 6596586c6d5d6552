#!/usr/bin/env bash
# End to end under Xvfb: "Dia-Show" opens the slideshow window, a list file of three pictures is
# loaded through the real file dialog (its path typed in), the show runs at 1 s per picture in
# the full view, and ends with the message box "Ende".
#   slideshow_test.sh QUORVANE X11_PROBE
set -euo pipefail
quorvane=$(realpath "$1")
probe=$(realpath "$2")

if [[ -z "${QUORVANE_E2E_DISPLAY:-}" ]]; then
    export QUORVANE_E2E_DISPLAY=1
    exec xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

work=$(mktemp -d)
app_pid=
cleanup() {
    [[ -n "$app_pid" ]] && kill "$app_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    "$probe" grab "$work/failure.png" 2>/dev/null && cp "$work/failure.png" /tmp/slideshow-e2e-failure.png
    echo "screenshot: /tmp/slideshow-e2e-failure.png; program output:" >&2
    cat "$work/app.log" >&2 || true
    exit 1
}

# Waits up to $2 seconds for a visible window whose title matches the regex $1; prints its id.
wait_window() {
    local id
    id=$(timeout "$2" xdotool search --sync --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [[ -n "$id" ]] || return 1
    echo "$id"
}
# Waits up to $2 seconds until no visible window's title matches $1.
wait_gone() {
    local until=$((SECONDS + $2))
    while xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; do
        ((SECONDS < until)) || return 1
        sleep 0.05
    done
}
# Clicks at a point of the inner area of window $1, in twips as the layouts give them.
click_twips() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    xdotool mousemove $((X + $2 / 15)) $((Y + $3 / 15)) click 1
}

# Three 640 x 480 pictures in red, green and blue, and a list file naming them.
for colour in ff0000 00ff00 0000ff; do
    gst-launch-1.0 -q videotestsrc num-buffers=1 pattern=solid-color \
        foreground-color=0xff$colour ! video/x-raw,width=640,height=480 ! jpegenc ! \
        filesink location="$work/bild-$colour.jpg"
done
printf '%s\r\n' "$work/bild-ff0000.jpg" "$work/bild-00ff00.jpg" "$work/bild-0000ff.jpg" \
    >"$work/liste.dia"

cd "$work"
QT_QPA_PLATFORM=xcb "$quorvane" >"$work/app.log" 2>&1 &
app_pid=$!

main=$(wait_window '^Quorvane$' 20) || fail "the main window did not appear"
# The main window's inner area lies below its menu bar: 4245 twips (283 pixels) high.
eval "$(xdotool getwindowgeometry --shell "$main")"
menu=$((HEIGHT - 283))
xdotool mousemove $((X + (2880 + 975 / 2) / 15)) $((Y + menu + (120 + 375 / 2) / 15)) click 1
slideshow=$(wait_window '^Diashow$' 10) || fail "Dia-Show did not open the slideshow window"

# "Gespeicherte Liste öffnen", then type the list file's path into the dialog.
click_twips "$slideshow" $((2520 + 615 / 2)) $((120 + 615 / 2))
dialog=$(wait_window '^(Öffnen|Open)$' 10) || fail "the open dialog did not appear"
sleep 0.5
xdotool type --delay 20 "$work/liste.dia"
sleep 0.3
xdotool key Return
wait_gone '^(Öffnen|Open)$' 5 || { xdotool key Return; wait_gone '^(Öffnen|Open)$' 5; } ||
    fail "the open dialog did not accept the typed path"

# The slider's left end pages down to its minimum, 1000 ms; then "Start".
click_twips "$slideshow" $((3120 + 30)) $((2880 + 255 / 2))
xdotool key Home
click_twips "$slideshow" $((3120 + 1335 / 2)) $((3600 + 495 / 2))
started=$(date +%s%N)

# The full view's caption is the picture's path: the three come in the list's order.
for colour in ff0000 00ff00 0000ff; do
    view=$(wait_window "bild-$colour\\.jpg\$" 10) || fail "picture $colour was not shown"
    if [[ $colour == ff0000 ]]; then
        # A 640 x 480 picture is fitted to 8500 twips of height: about 755 x 567 pixels.
        "$probe" grab "$work/shot.png"
        read -r _ _ w h < <("$probe" rect "$work/shot.png" 255 0 0) || fail "no red picture on screen"
        ((w >= 750 && w <= 760 && h >= 562 && h <= 572)) || fail "red picture shown ${w}x$h"
    fi
done

ende=$(wait_window '^Ende$' 10) || fail "the end message did not appear"
ended=$(date +%s%N)
echo "three pictures at 1 s: the end message came $(((ended - started) / 1000000)) ms after Start (ideal 4000)"
xdotool windowfocus --sync "$ende" 2>/dev/null || true
xdotool key Return
wait_gone '^Ende$' 5 || fail "the end message did not close"
sleep 0.3
xdotool search --onlyvisible --name '^Quorvane$' >/dev/null || fail "the main window is not shown"
xdotool search --onlyvisible --name '^Diashow$' >/dev/null || fail "the slideshow window went away"
kill -0 "$app_pid" || fail "the program ended"
echo "PASS"
