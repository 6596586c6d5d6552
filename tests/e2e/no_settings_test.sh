#!/usr/bin/env bash
# The real program under Xvfb keeps no settings: a picture opened through the real file dialog,
# with a QtProject.conf of another Qt program in the configuration folder, leaves that file as it
# was and no other file anywhere in the (private) home.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
run_under_xvfb

work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/elsewhere"
make_picture "$work/bild.jpg" 320 240
make_picture "$work/elsewhere/anderes.jpg" 320 240

# Where another program's file dialog was last.
mkdir -p "$XDG_CONFIG_HOME"
cat >"$XDG_CONFIG_HOME/QtProject.conf" <<EOF
[FileDialog]
history=file://$work/elsewhere
lastVisited=file://$work/elsewhere
shortcuts=file:, file://$work/elsewhere
sidebarWidth=90
viewMode=Detail
EOF
cp "$XDG_CONFIG_HOME/QtProject.conf" "$work/seeded.conf"
before=$(cd "$HOME" && find . -type f | sort)

"$QUORVANE" &
pid=$!
main=$(wait_for main_windows "" 20) || fail "no main window"
read -r x y _ height < <(window_geometry "$main")
menu=$(( height - 4245 / 15 ))
# "Öffnen": 120, 120 twips in the window below the menu bar; the path is typed into the dialog.
xdotool mousemove $(( x + (120 + 975 / 2) / 15 )) $(( y + menu + (120 + 375 / 2) / 15 )) click 1
answer_file_dialog "Öffnen" "$work/bild.jpg" || fail "the open dialog did not take the typed path"
wait_for windows_titled "Quorvane - $work/bild.jpg" 10 >/dev/null || fail "the picture was not opened"
kill "$pid"
wait "$pid" 2>/dev/null || true

cmp -s "$XDG_CONFIG_HOME/QtProject.conf" "$work/seeded.conf" ||
  fail "QtProject.conf was changed: $(cat "$XDG_CONFIG_HOME/QtProject.conf")"
after=$(cd "$HOME" && find . -type f | sort)
[ "$after" = "$before" ] || fail "files appeared in the home: $(comm -13 <(echo "$before") <(echo "$after"))"
echo "QtProject.conf unchanged, no file written in the home"
