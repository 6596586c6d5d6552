#!/bin/bash
# The source folders depend on each other only as allowed below, and downward: no way of includes
# leads back to where it started. Every file under SRC_DIR is read, subfolders included; each
# "#include "folder/..."" of our own is checked against the rules of the including file's folder.
# Usage: folder_dependencies.sh SRC_DIR
set -eu
src=$(cd "$1" && pwd)

# The windows: each is opened by its name through the window registry, never through its class.
windows='viewer/form1.h viewer/form3.h media/form2.h slideshow/form4.h about/frm_about.h app/frm_splash.h
  overview/overview.h properties/frm_properties.h'
# The doors of pictures/ for the code outside it. display_colour.h: the conversion of shown
# pixels from sRGB into the screen's profile, which the program hands to the image controls.
# picture_facts.h: the plain values a worker read from a file's metadata.
picture_doors='pictures/worker/worker_pool.h pictures/animation/animation_batch.h
  pictures/picture_loader.h pictures/bundled_photo.h pictures/display_colour.h
  pictures/metadata/picture_facts.h'
# Which file may include a window's header besides the window itself: the registry that builds
# them all, and two windows that read what the design shares of another (the slideshow the size a
# fresh full view shows its next picture at, the media player the main window's file dialog).
window_readers='app/windows.cpp:* slideshow/form4.cpp:viewer/form3.h media/form2.cpp:viewer/form1.h'

failures=0
broken() {
  echo "$1: includes $2: $3"
  failures=$((failures + 1))
}
is_one_of() {
  local item=$1 word
  shift
  for word in $*; do [ "$item" = "$word" ] && return 0; done
  return 1
}
own_header() { [ "${1%.*}" = "${2%.*}" ]; }  # form1.cpp and form1.h

check() {
  local file=$1 include=$2 folder
  folder=$(dirname "$file")
  case $folder in
    pictures/formats/*)
      local format=${folder#pictures/formats/}
      format=${format%%/*}
      case $include in
        pictures/core/* | pictures/colour/* | pictures/formats/"$format"/* | platform/errors.h) ;;
        pictures/formats/*) broken "$file" "$include" "a format includes no other format" ;;
        *) broken "$file" "$include" "a format includes only core/, colour/ and platform/errors.h" ;;
      esac
      ;;
    pictures/animation)
      case $include in
        pictures/core/* | pictures/colour/* | pictures/animation/* | platform/errors.h) ;;
        *) broken "$file" "$include" "animation/ includes only core/ and colour/ (and names no format)" ;;
      esac
      ;;
    pictures/core)
      # file_names.h: a picture file is opened by its path's bytes, which QFile would lose.
      case $include in
        pictures/core/* | platform/errors.h | platform/picture.h | platform/file_names.h) ;;
        *) broken "$file" "$include" "core/ is format-neutral and uses no window" ;;
      esac
      ;;
    pictures/metadata)
      # png_texts.h: a thumbnail PNG's texts, read by the PNG format's own reader of them.
      case $include in
        pictures/metadata/* | pictures/core/* | pictures/formats/png/png_texts.h | platform/errors.h) ;;
        *) broken "$file" "$include" "metadata/ includes only core/ (and the PNG's texts)" ;;
      esac
      ;;
    pictures/colour)
      case $include in
        pictures/colour/* | pictures/core/* | platform/errors.h) ;;
        *) broken "$file" "$include" "colour/ includes only core/" ;;
      esac
      ;;
    pictures | pictures/worker)
      case $include in
        platform/controls.h | platform/app_context.h | viewer/* | slideshow/* | media/* | about/* | app/* | dialogs/*)
          broken "$file" "$include" "the picture code uses no window" ;;
      esac
      ;;
    *)
      case $include in
        pictures/*)
          if ! is_one_of "$include" $picture_doors &&
            ! { [ "$file" = app/program.cpp ] && [ "$include" = pictures/worker/decode_worker.h ]; }; then
            broken "$file" "$include" "outside pictures/ only its doors are included"
          fi
          ;;
      esac
      ;;
  esac
  case $folder in
    viewer/view)
      case $include in
        viewer/browse/*) broken "$file" "$include" "showing a picture knows nothing of browsing" ;;
      esac
      ;;
    overview)
      # The overview sits on browsing and the picture doors; the windows open it by name.
      case $include in
        overview/* | viewer/browse/* | pictures/* | platform/*) ;;
        *) broken "$file" "$include" "the overview uses only browse/, the picture doors and platform/" ;;
      esac
      ;;
  esac
  if is_one_of "$include" $windows && ! own_header "$file" "$include"; then
    case $folder in
      viewer/view | viewer/browse) broken "$file" "$include" "view/ and browse/ include no window" ;;
      *)
        local reader allowed=
        for reader in $window_readers; do
          if [ "${reader%%:*}" = "$file" ] &&
            { [ "${reader#*:}" = '*' ] || [ "${reader#*:}" = "$include" ]; }; then allowed=1; fi
        done
        [ -n "$allowed" ] || broken "$file" "$include" "windows open each other by name"
        ;;
    esac
  fi
}

edges=
while IFS= read -r path; do
  file=${path#"$src"/}
  for include in $(sed -n 's|^#include "\([a-z_]*/[a-z_/0-9]*\.h\)".*|\1|p' "$path"); do
    [ -e "$src/$include" ] || [ -e "$src/${include}.in" ] || continue  # generated, or not ours
    check "$file" "$include"
    from=$(dirname "$file")
    to=$(dirname "$include")
    if [ "$from" != "$to" ]; then edges+="$from $to"$'\n'; fi
  done
done < <(find "$src" -type f \( -name '*.cpp' -o -name '*.h' \) | sort)

edges=$(printf '%s' "$edges" | sort -u)
if ! loop=$(printf '%s\n' "$edges" | tsort 2>&1 >/dev/null) || [ -n "$loop" ]; then
  echo "the source folders include from each other in a cycle:"
  echo "$loop"
  failures=$((failures + 1))
fi
if [ "$failures" -gt 0 ]; then
  echo "$failures dependencies against the rules; folder dependencies (from to):"
  echo "$edges"
  exit 1
fi
echo "$edges"
