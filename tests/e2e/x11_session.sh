# Shared by the end-to-end scripts (sourced, not run): an Xvfb display of their own and
# waiting for a window by its exact title. Processes started here are ended on exit.
set -euo pipefail

session_pids=()
session_dir=$(mktemp -d)

end_session() {
    local pid
    for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${session_pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$session_dir"
}
trap end_session EXIT

# start_xvfb WIDTHxHEIGHT: a fresh X server on a free display; exports DISPLAY.
start_xvfb() {
    local displayfile=$session_dir/display
    Xvfb -displayfd 3 -screen 0 "${1}x24" -nolisten tcp 3>"$displayfile" 2>"$session_dir/xvfb.log" &
    session_pids+=($!)
    local tries=0
    until [ -s "$displayfile" ]; do
        tries=$((tries + 1))
        [ $tries -lt 100 ] || { echo "Xvfb did not start" >&2; cat "$session_dir/xvfb.log" >&2; return 1; }
        sleep 0.1
    done
    export DISPLAY=:$(head -n1 "$displayfile")
    export QT_QPA_PLATFORM=xcb
}

# run_background COMMAND...: starts a program that end_session ends.
run_background() {
    "$@" &
    session_pids+=($!)
}

# wait_for_window TITLE [SECONDS]: prints the id of the visible window with exactly that title.
wait_for_window() {
    local title=$1 seconds=${2:-20} id deadline=$((SECONDS + ${2:-20}))
    while [ $SECONDS -lt $deadline ]; do
        for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
            if [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$title" ]; then
                echo "$id"
                return 0
            fi
        done
        sleep 0.2
    done
    return 1
}

# window_geometry ID: prints "x y width height" of the window's inner area on the screen.
window_geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}
