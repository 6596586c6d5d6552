#!/usr/bin/env bash
# The real program under Xvfb decodes its pictures in child processes that run under a seccomp
# filter without new privileges; when they are killed, "Öffnen" of the next picture still
# shows it.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

# The program's child processes.
children() { cat /proc/"$1"/task/*/children 2>/dev/null | tr ' ' '\n' | sed '/^$/d'; }
status_of() { awk -v k="$2:" '$1 == k {print $2}' /proc/"$1"/status 2>/dev/null; }

"$PROBE" make "$work/erstes.jpg" 640 480 220 30 40
"$PROBE" make "$work/zweites.jpg" 640 480 30 40 220

"$QUORVANE" "$work/erstes.jpg" &
program=$!
main=$(wait_for windows_titled "Quorvane - $work/erstes.jpg" 20) || fail "no main window"
sleep 0.5
"$PROBE" grab "$work/screen.png"
"$PROBE" rect "$work/screen.png" 220 30 40 >/dev/null || fail "the first picture is not shown"

workers=$(children "$program")
[ -n "$workers" ] || fail "no decoding child process"
for pid in $workers; do
  for _ in $(seq 100); do [ "$(status_of "$pid" Seccomp)" = 2 ] && break; sleep 0.1; done
  seccomp=$(status_of "$pid" Seccomp)
  nnp=$(status_of "$pid" NoNewPrivs)
  echo "decoding child $pid: Seccomp: $seccomp, NoNewPrivs: $nnp"
  [ "$seccomp" = 2 ] && [ "$nnp" = 1 ] || fail "child $pid is not locked down"
done
kill -KILL $workers
sleep 0.3

# "Öffnen": 120, 120 twips in the window below the menu bar; the path is typed into the dialog.
read -r x y _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))
xdotool mousemove $(( x + (120 + 975 / 2) / 15 )) $(( y + menu + (120 + 375 / 2) / 15 )) click 1
answer_file_dialog "Öffnen" "$work/zweites.jpg" || fail "the open dialog did not take the typed path"
wait_for windows_titled "Quorvane - $work/zweites.jpg" 15 >/dev/null ||
  fail "the second picture was not opened"
sleep 0.5
"$PROBE" grab "$work/screen.png"
"$PROBE" rect "$work/screen.png" 30 40 220 >/dev/null || fail "the second picture is not shown"
kill -0 "$program" || fail "the program ended"
for pid in $workers; do [ ! -e /proc/"$pid" ] || fail "killed child $pid still there"; done
[ -n "$(children "$program")" ] || fail "no decoding child after the kill"
echo "1 passed, 0 failed"
