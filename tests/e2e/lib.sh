# Shared helpers for the end-to-end runs. Each test script runs itself under Xvfb.
#   $1: the quorvane program, $2: the x11-probe tool, $3: the program with its decodes held
QUORVANE=${1:?program}
PROBE=${2:?x11-probe}
HELD_QUORVANE=${3:-}

# Re-run the calling script inside a fresh Xvfb display unless one was given, in a private home:
# HOME and the XDG folders (the runtime folder with mode 0700) lie in a temporary folder that
# goes when the run ends, so the program reads nothing of the user's and leaves nothing there.
# GStreamer's plugin registry, a cache of what is installed, is shared in the build folder.
#   run_under_xvfb [WIDTHxHEIGHT]   (default 1280x1024)
run_under_xvfb() {
  if [ -z "${QV_XVFB:-}" ]; then
    local root status=0
    root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-home-XXXXXX")
    # shellcheck disable=SC2064  # the folder is known now
    trap "rm -rf '$root'" EXIT
    mkdir -p "$root/home/.config" "$root/home/.cache" "$root/home/.local/share"
    mkdir -m 700 "$root/runtime"
    HOME=$root/home XDG_CONFIG_HOME=$root/home/.config XDG_CACHE_HOME=$root/home/.cache \
      XDG_DATA_HOME=$root/home/.local/share XDG_RUNTIME_DIR=$root/runtime \
      GST_REGISTRY=${GST_REGISTRY:-$(dirname "$QUORVANE")/gstreamer-registry.bin} QV_XVFB=1 \
      "$(dirname "${BASH_SOURCE[0]}")/../../script/with-xvfb" -s "${1:-1280x1024}" \
      bash "$0" "$QUORVANE" "$PROBE" "$HELD_QUORVANE" || status=$?
    exit "$status"
  fi
}

# "x y width height" of a window's inner area on the screen.
window_geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF} END {print x, y, w, h}'
}

now_ms() { date +%s%3N; }

fail() { echo "FAIL: $*" >&2; exit 1; }

# Lines "id<TAB>title<TAB>WxH" for the program's visible windows.
quorvane_windows() {
  local id
  for id in $(xdotool search --onlyvisible --class quorvane 2>/dev/null); do
    printf '%s\t%s\t%s\n' "$id" "$(xdotool getwindowname "$id" 2>/dev/null)" \
      "$(xdotool getwindowgeometry "$id" 2>/dev/null | awk '/Geometry/ {print $2}')"
  done
}

# Ids of visible windows whose title is exactly $1.
windows_titled() { quorvane_windows | awk -F '\t' -v t="$1" '$2 == t {print $1}'; }
# Ids of visible windows whose size is exactly $1 (WxH).
windows_sized() { quorvane_windows | awk -F '\t' -v g="$1" '$3 == g {print $1}'; }

# The main window: 5985 twips (399 px) wide, its height depends on the menu bar's font.
main_windows() { quorvane_windows | awk -F '\t' '$2 ~ /^Quorvane/ && $3 ~ /^399x/ {print $1}'; }

# Waits up to $3 seconds (default 10) for a window found by `$1 "$2"`; prints its id.
wait_for() {
  local deadline id
  deadline=$(( $(now_ms) + ${3:-10} * 1000 ))
  while (( $(now_ms) < deadline )); do
    id=$("$1" "$2" | head -n1)
    if [ -n "$id" ]; then echo "$id"; return 0; fi
    sleep 0.05
  done
  return 1
}

# Waits up to $2 seconds for the windows titled $1 to be gone.
wait_gone() {
  local deadline=$(( $(now_ms) + $2 * 1000 ))
  while [ -n "$(windows_titled "$1")" ]; do
    (( $(now_ms) < deadline )) || return 1
    sleep 0.05
  done
}

# Answers the file dialog titled $1 by typing the path $2 into its file name field and
# pressing Return. Under load the dialog can drop keys typed before its field is ready, so
# the field is emptied and the path typed again until the dialog closes (three tries).
answer_file_dialog() {
  local dialog attempt
  dialog=$(wait_for windows_titled "$1" 10) || return 1
  for attempt in 1 2 3; do
    sleep 0.5
    xdotool windowfocus --sync "$dialog" 2>/dev/null || true
    xdotool key ctrl+a BackSpace
    xdotool type --delay 20 "$2"
    sleep 0.3
    xdotool key Return
    wait_gone "$1" 5 && return 0
  done
  return 1
}

# A solid-colour picture of the given size: make_picture FILE WIDTH HEIGHT (magenta).
make_picture() { "$PROBE" make "$1" "$2" "$3" 255 0 255; }

# Starts a window manager (openbox) in the display and waits up to 10 s until it manages windows:
# it then names itself on the root window (_NET_SUPPORTING_WM_CHECK). It ends with the run.
start_window_manager() {
  local deadline
  command -v openbox >/dev/null || fail "no openbox: script/bootstrap installs it"
  openbox --sm-disable >"${TMPDIR:-/tmp}/openbox-$$.log" 2>&1 &
  window_manager=$!
  deadline=$(( $(now_ms) + 10000 ))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$window_manager" 2>/dev/null || fail "openbox ended: $(cat "${TMPDIR:-/tmp}/openbox-$$.log")"
    (( $(now_ms) < deadline )) || fail "openbox does not manage windows"
    sleep 0.05
  done
  rm -f "${TMPDIR:-/tmp}/openbox-$$.log"
}
