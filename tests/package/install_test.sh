#!/usr/bin/env bash
# The Debian package, as a user meets it: built from a clean tree by script/package, lintian finds
# nothing to report, its relations name what script/bootstrap installs for building and for
# running, apt installs it with every dependency resolved, the installed program shows its main
# window titled with the picture named on its command line, and a purge leaves none of its files.
# The machine is left as found: quorvane, and whatever apt installed with it, are purged again.
# Runs as root or through sudo; needs Xvfb and xdotool (script/bootstrap).
set -euo pipefail
cd "$(dirname "$0")/../.."

fail() { echo "FAIL: $*" >&2; exit 1; }
ok() { echo "ok: $*"; }

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
apt_get() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 -y -q "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The packages of one section of script/bootstrap: from the comment line that is exactly
# "# $1" to the next comment line.
bootstrap_section() {
  awk -v head="# $1" '
    { line = $0; sub(/^[ \t]+/, "", line); sub(/[ \t]+$/, "", line) }
    line ~ /^#/ { inside = (line == head); next }
    line ~ /^\)/ { inside = 0 }
    inside { for (i = 1; i <= NF; i++) print $i }' script/bootstrap
}

# Package names of a relation field: alternatives split, versions and architectures dropped.
relation_names() {
  sed -e 's/([^)]*)//g' -e 's/\[[^]]*\]//g' | sed 's/[,|]/\n/g' |
    sed -e 's/:[a-z0-9]*//' -e 's/[[:space:]]//g' | grep -v '^$' | sort -u
}

# Fails unless every package of the bootstrap section $1 is among the names on stdin.
covers_section() {
  local section=$1 field=$2 names wanted missing
  names=$(relation_names)
  wanted=$(bootstrap_section "$section")
  [ -n "$wanted" ] || fail "script/bootstrap has no section \"# $section\""
  missing=$(comm -23 <(sort -u <<<"$wanted") <(echo "$names"))
  [ -z "$missing" ] || fail "$field lacks what script/bootstrap installs for \"$section\": ${missing//$'\n'/ }"
  ok "$field names every package of script/bootstrap's \"$section\""
}

# Build-Depends first: it needs no package build.
perl -MDpkg::Control::Info -e \
  'print Dpkg::Control::Info->new("debian/control")->get_source->{"Build-Depends"}' |
  covers_section "build" "Build-Depends"

if installed quorvane; then
  fail "a quorvane package is installed already; this test installs and purges its own: purge it first"
fi

script/package >/dev/null
version=$(dpkg-parsechangelog -S Version)
deb=$PWD/dist/quorvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "script/package made no $deb"
ok "script/package built $(basename "$deb")"

dpkg-deb -f "$deb" Depends | covers_section "program at run time" "Depends"

# Info-level tags fail too: the ones that stay are overridden, with their reason, in
# debian/quorvane.lintian-overrides.
lintian --fail-on error,warning,info --display-info "$deb" ||
  fail "lintian reports the tags above"
ok "lintian reports nothing"

work=$(mktemp -d)
: >"$work/new"
cleanup() {
  if installed quorvane || [ -s "$work/new" ]; then
    # shellcheck disable=SC2046
    apt_get purge quorvane $(cat "$work/new") >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Recommends (a system-information tool) stay out. What apt names as newly installed is purged
# again at the end, so the machine is left as found.
apt_get install --no-install-recommends "$deb" >"$work/apt.log" 2>&1 || status=$?
awk '/NEW packages will be installed/ {new = 1; next} new && /^  / {print} new && !/^  / {new = 0}' \
  "$work/apt.log" | tr ' ' '\n' | grep -v -x -e '' -e quorvane >"$work/new" || true
[ "${status:-0}" -eq 0 ] || { cat "$work/apt.log" >&2; fail "apt-get cannot install the package"; }
installed quorvane || fail "apt-get reported success, but quorvane is not installed"
ok "apt-get installed the package, every dependency resolved"

# A real JPEG, named with a blank, as a file manager hands it over.
picture="$work/Ein Bild.jpg"
gst-launch-1.0 -q videotestsrc num-buffers=1 ! video/x-raw,width=160,height=120 ! jpegenc ! \
  filesink location="$picture"
[ -s "$picture" ] || fail "gst-launch-1.0 made no test picture"
mkdir "$work/home"
HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
  script/with-xvfb bash tests/package/shows_picture.sh /usr/bin/quorvane "$picture"
ok "/usr/bin/quorvane shows its main window titled with the picture's path"

dpkg -L quorvane | grep -vx '/\.' >"$work/files"
apt_get purge quorvane >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get cannot purge the package"; }
! installed quorvane || fail "quorvane is still installed after the purge"
# What stays of the listed paths may only be folders that other packages own too.
left=()
while IFS= read -r path; do
  if [ -d "$path" ] && [ ! -L "$path" ]; then
    dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
  elif [ -e "$path" ] || [ -L "$path" ]; then
    left+=("$path")
  fi
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "the purge left behind: ${left[*]}"
ok "apt-get purge removed all $(wc -l <"$work/files") paths the package listed"
