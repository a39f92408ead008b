#!/usr/bin/env bash
# Takes the pictures of the user's guide (data/Aide/images) from the real editor: a small world,
# the editor started on it under Xvfb with a window manager and a fresh configuration for each
# language, the screen, the main window, a menu and the settings dialog grabbed with
# grab_screen; the 3D picture comes from `zelmor --render`. Run it again when the editor's look
# changes, look at the pictures and commit them.
#
#   bash scripts/make_help_pictures.sh [BUILD_DIR]      (default: build-ci)
set -euo pipefail

# Where the editor's controls are, from the top left corner of its main window's client area
# (large buttons): the arrows of the open and add-object buttons, the settings button.
OPEN_ARROW=(158 27)
ADD_OBJECT_ARROW=(287 27)
SETTINGS=(620 27)
SCREEN_WIDTH=1024
SCREEN_HEIGHT=768

on_display() {
  local lang=$1 work=$2 zelmor=$3 grab=$4 images=$5
  openbox --sm-disable >/dev/null 2>&1 &
  local wm=$!
  sleep 1

  # A fresh configuration: the language, large buttons, no desktop registration, the five views
  # in two rows below the main window.
  local home=$work/$lang
  mkdir -p "$home/config/zelmor" "$work/Documents"
  local language=English.xml
  [ "$lang" = fr ] && language=Français.xml
  cat >"$home/config/zelmor/ConfigZelmor.xml" <<EOF
<?xml version="1.0"?>
<Config>
<optCheminFichiers>$work/Documents</optCheminFichiers>
<optLangage>$language</optLangage>
<optPetitsBoutons>0</optPetitsBoutons>
<optAssociationFichiers>0</optAssociationFichiers>
<Windows>
<optWindow_Perspective>112|0|340|300|y</optWindow_Perspective>
<optWindow_VueFace>112|342|340|300|y</optWindow_VueFace>
<optWindow_VueDroite>112|684|340|300|y</optWindow_VueDroite>
<optWindow_VueGauche>440|0|340|300|y</optWindow_VueGauche>
<optWindow_VueDessus>440|342|340|300|y</optWindow_VueDessus>
</Windows>
</Config>
EOF
  XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state \
    "$zelmor" "$work/Documents/Exemple.bjt" >"$home/editor.log" 2>&1 &
  local editor=$!
  # The pointer out of the way, so no button shows its hint.
  xdotool mousemove "$SCREEN_WIDTH" "$SCREEN_HEIGHT"
  local main=
  for _ in $(seq 100); do
    main=$(main_window "$editor")
    [ -n "$main" ] && break
    sleep 0.2
  done
  [ -n "$main" ] || { echo "the editor showed no main window" >&2; return 1; }
  # Time to open the world and draw every view.
  sleep 4
  local client frame
  client=$(geometry "$main")
  frame=$(geometry "$(frame_of "$main")")
  local cx=${client%%,*} cy
  cy=$(cut -d, -f2 <<<"$client")

  "$grab" "$images/editor-$lang.png" --width 800
  "$grab" "$images/toolbar-$lang.png" --rect "$(clip "$frame")"

  grab_menu "$editor" $((cx + OPEN_ARROW[0])) $((cy + OPEN_ARROW[1])) "$images/menu-open-$lang.png"
  grab_menu "$editor" $((cx + ADD_OBJECT_ARROW[0])) $((cy + ADD_OBJECT_ARROW[1])) "$images/menu-add-$lang.png"

  local before dialog
  before=$(visible_windows "$editor")
  xdotool mousemove $((cx + SETTINGS[0])) $((cy + SETTINGS[1])) click 1
  dialog=$(new_window "$editor" "$before")
  sleep 1
  xdotool mousemove 0 "$SCREEN_HEIGHT"
  sleep 0.5
  "$grab" "$images/settings-$lang.png" --rect "$(clip "$(geometry "$(frame_of "$dialog")")")"
  xdotool key --window "$dialog" Escape
  sleep 0.5

  kill "$editor"
  wait "$editor" || true
  kill "$wm" 2>/dev/null || true
}

# X,Y,W,H of a window on the screen.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4}
    /Width:/ {w=$2} /Height:/ {h=$2} END {print x "," y "," w "," h}'
}

# The window manager's frame around a window (the window itself without one).
frame_of() {
  local id=$1 parent
  while parent=$(xwininfo -children -id "$id" | awk '/Parent window id/ {print $4; exit}') &&
    ! xwininfo -children -id "$id" | grep -q 'Parent window id: .*(the root window)'; do
    id=$parent
  done
  echo "$id"
}

# A rectangle cut to the screen.
clip() {
  local x y w h
  IFS=, read -r x y w h <<<"$1"
  ((x < 0)) && { w=$((w + x)); x=0; }
  ((y < 0)) && { h=$((h + y)); y=0; }
  ((x + w > SCREEN_WIDTH)) && w=$((SCREEN_WIDTH - x))
  ((y + h > SCREEN_HEIGHT)) && h=$((SCREEN_HEIGHT - y))
  echo "$x,$y,$w,$h"
}

# The main window: the strip across the whole width of the screen at its top.
main_window() {
  local id x y w h
  for id in $(visible_windows "$1"); do
    IFS=, read -r x y w h <<<"$(geometry "$id" 2>/dev/null || echo 0,0,0,0)"
    [ "$y" -le 0 ] && [ "$w" = "$SCREEN_WIDTH" ] && [ "$h" -lt 300 ] && { echo "$id"; return; }
  done
  return 0
}

# The windows of a process on show (a search can fail while windows come and go: none then).
visible_windows() { xdotool search --onlyvisible --pid "$1" '' 2>/dev/null | sort || true; }

# The first window of the editor that shows up and was not in the list given.
new_window() {
  local editor=$1 before=$2 id
  for _ in $(seq 50); do
    id=$(comm -13 <(echo "$before") <(visible_windows "$editor") | head -1)
    [ -n "$id" ] && { echo "$id"; return; }
    sleep 0.1
  done
  echo "no new window of the editor" >&2
  return 1
}

# Clicks at a point, and grabs the menu that opens together with the button under the point.
grab_menu() {
  local editor=$1 x=$2 y=$3 out=$4 before menu
  before=$(visible_windows "$editor")
  xdotool mousemove "$x" "$y" click 1
  menu=$(new_window "$editor" "$before")
  sleep 1
  local mx my mw mh
  IFS=, read -r mx my mw mh <<<"$(geometry "$menu")"
  # From 40 pixels left of the button and above it, to the menu's far corner.
  local left=$((x - 40 < mx ? x - 40 : mx)) top=$((y - 26))
  local right=$((mx + mw + 12)) bottom=$((my + mh + 12))
  "$grab" "$out" --rect "$(clip "$left,$top,$((right - left)),$((bottom - top))")"
  xdotool key Escape
  sleep 0.5
}

# The small world the pictures show: five shapes of the add-object menu on the grid.
make_world() {
  python3 - "$1" <<'EOF'
import os, struct, sys

def floats(*values):
    return struct.pack("<4f", *values).hex().upper()

objects = [
    ("TGLCube", "Cube", (-2.0, 0.5, 0.0), (0.85, 0.2, 0.15)),
    ("TGLSphere", "Sphere", (-0.6, 0.5, 0.6), (0.95, 0.8, 0.2)),
    ("TGLCone", "Cone", (0.7, 0.5, -0.6), (0.2, 0.7, 0.3)),
    ("TGLTorus", "Tore", (2.0, 0.5, 0.0), (0.65, 0.35, 0.85)),
    ("TGLTeapot", "Teapot", (0.2, 0.3, 1.9), (0.95, 0.95, 0.95)),
]
lines = ['<?xml version="1.0"?>', "<FichierZelmor>", "  <Version>0.9</Version>",
         "  <NbObjets>%d</NbObjets>" % len(objects), "  <Objets>"]
for kind, name, position, colour in objects:
    lines += ['    <%s name="%s" type="object">' % (kind, name),
              '      <Position.Coordinates type="binary">%s</Position.Coordinates>'
              % floats(*position, 1.0),
              '      <Material.FrontProperties.Diffuse.Color type="binary">%s'
              "</Material.FrontProperties.Diffuse.Color>" % floats(*colour, 1.0),
              "    </%s>" % kind]
lines += ["  </Objets>", "</FichierZelmor>"]
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
with open(sys.argv[1], "w") as out:
    out.write("\n".join(lines) + "\n")
EOF
}

if [ "${1:-}" = --on-display ]; then
  shift
  on_display "$@"
  exit
fi

cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-ci}
images=$root/data/Aide/images
cmake --build "$build" --target zelmor grab_screen -j2
zelmor=$root/$build/bin/zelmor
grab=$root/$build/bin/grab_screen
for tool in xvfb-run openbox xdotool xwininfo python3; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: run scripts/setup.sh" >&2; exit 1; }
done

work=$(mktemp -d /tmp/zelmor-guide.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$images"
# A program folder of its own, under a name of its own: an editor already running under the name
# "zelmor" would take the start as a second instance's.
mkdir -p "$work/program"
cp -r "$root/data/." "$work/program/"
cp "$zelmor" "$work/program/zelmor-guide-pictures"
make_world "$work/Documents/Exemple.bjt"
"$zelmor" --render "$work/Documents/Exemple.bjt" "$work/perspective.png" --size 480x300
QT_QPA_PLATFORM=offscreen "$grab" "$images/perspective.png" --from "$work/perspective.png"

for lang in en fr; do
  xvfb-run -a -s "-screen 0 ${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24" \
    bash "$root/scripts/make_help_pictures.sh" --on-display "$lang" "$work" \
    "$work/program/zelmor-guide-pictures" "$grab" "$images"
done
du -ch "$images"/*.png | tail -1
