#!/usr/bin/env bash
# The real program started with a good picture from a terminal of a desktop session (its own
# XDG_RUNTIME_DIR): from its start, through the decoding workers' start and the picture shown, to
# its end, it prints nothing on stdout or stderr.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -m 700 "$work/runtime"
make_picture "$work/bild.jpg" 640 480

XDG_RUNTIME_DIR="$work/runtime" "$QUORVANE" "$work/bild.jpg" >"$work/stdout" 2>"$work/stderr" &
pid=$!
wait_for windows_titled "Quorvane - $work/bild.jpg" 10 >/dev/null || fail "no main window"
# The picture is decoded by then; the workers have loaded every image plugin.
sleep 1
kill "$pid"
wait "$pid" 2>/dev/null || true

if [ -s "$work/stdout" ] || [ -s "$work/stderr" ]; then
  echo "stdout:" >&2; cat "$work/stdout" >&2
  echo "stderr:" >&2; cat "$work/stderr" >&2
  fail "the program printed something on a normal start"
fi
echo "nothing printed"
