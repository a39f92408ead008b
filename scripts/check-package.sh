#!/usr/bin/env bash
# CI: builds the Debian package, checks it with lintian, installs it, runs the installed programs
# from another folder (batch calls on an installed example, the first start's language list on
# an X server of its own), validates the installed desktop files, then removes and purges it and
# checks that nothing of it is left under /usr. Needs root (or sudo) for apt-get; a package
# installed by this script is removed again however the script ends.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive

fail() {
  echo "check-package: $*" >&2
  exit 1
}

if dpkg-query -W -f='${Status}' zelmor 2>/dev/null | grep -q "ok installed"; then
  fail "a zelmor package is already installed; remove it first"
fi

deb=$(bash scripts/package.sh | tail -n 1)
[ -f "$deb" ] || fail "no package was made"
echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

echo "== lintian"
# Errors fail the check; warnings are shown.
lintian --fail-on error --tag-display-limit 0 "$deb"

work=$(mktemp -d "${TMPDIR:-/tmp}/zelmor-package.XXXXXX")
installed=0
cleanup() {
  local status=$?
  if [ "$installed" = 1 ]; then
    $SUDO dpkg --purge zelmor >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT

echo "== install"
$SUDO apt-get install -y -qq "$deb" >/dev/null
installed=1
dpkg -L zelmor | sort >"$work/files"
grep -qx /usr/bin/zelmor "$work/files" || fail "/usr/bin/zelmor is not installed"
grep -qx /usr/bin/gidane "$work/files" || fail "/usr/bin/gidane is not installed"

# Everything below runs in a folder of its own, as a user with fresh folders: the program finds
# its data from where it is installed, not from the current folder.
mkdir -p "$work/run" "$work/home"
cd "$work/run"
export HOME="$work/home"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_STATE_HOME XDG_CACHE_HOME
examples=/usr/share/zelmor/Fichiers

echo "== batch calls"
zelmor --version | grep -Eq '^zelmor [0-9]' || fail "--version printed no version"
zelmor --help | grep -q -- '--export-html' || fail "--help printed no usage on stdout"
echo "zelmor --version: $(zelmor --version)"
zelmor --dump "$examples/Maison.bjt" >house.json
head -c 1 house.json | grep -q '{' || fail "--dump of the installed house wrote no JSON"
zelmor --render "$examples/SystemeSolaire.anm" solar.png --size 320x240
[ "$(head -c 8 solar.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
  fail "--render of the installed solar system wrote no PNG"
status=0
zelmor --no-such-option >/dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "a wrong call ended with status $status, not 2"
echo "dump, render and a wrong call: fine"

echo "== first start"
# The system speaks French: the list opens with Français chosen, titled in French. Up picks
# English; the choice is in the options file at once.
cat >first-start.sh <<'EOF'
set -euo pipefail
LANG=fr_FR.UTF-8 LANGUAGE= LC_ALL= LC_MESSAGES= zelmor &
editor=$!
trap 'kill $editor 2>/dev/null || true' EXIT
list=$(timeout 60 xdotool search --sync --onlyvisible --name '^Langue$' | head -n 1)
echo "language list window: $(xdotool getwindowname "$list")"
xwininfo -id "$list" | grep -E 'Width|Height'
# No window manager here: the keys go through the X test extension to the focused window.
xdotool windowfocus --sync "$list"
xdotool key Up
sleep 0.5
[ "$(xdotool getwindowname "$list")" = Language ] || { echo "the list does not speak English after Up" >&2; exit 1; }
xdotool key Return
options="$HOME/.config/zelmor/ConfigZelmor.xml"
for _ in $(seq 100); do
  grep -q '<optLangage>English.xml</optLangage>' "$options" 2>/dev/null && break
  sleep 0.2
done
grep -q '<optLangage>English.xml</optLangage>' "$options" || { echo "the choice was not stored" >&2; exit 1; }
timeout 30 xdotool search --sync --onlyvisible --name '^Zelmor' >/dev/null
echo "chosen: English, stored in $options"
kill -TERM $editor
wait $editor || true
trap - EXIT
EOF
bash "$root/scripts/with-display.sh" bash first-start.sh

echo "== desktop files"
desktop-file-validate /usr/share/applications/zelmor.desktop
appstreamcli validate --no-net /usr/share/metainfo/org.zelmor.Zelmor.metainfo.xml
# The desktop's caches, refreshed by the triggers of the install, know the types.
for type in application/x-zelmor application/x-zelmor-tutorial; do
  [ -f "/usr/share/mime/$type.xml" ] || fail "the MIME database does not know $type"
  grep -q "^$type=.*zelmor.desktop" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database does not open $type with zelmor.desktop"
done
for page in zelmor gidane; do
  [ -z "$(MANWIDTH=80 man --warnings -l "/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)" ] ||
    fail "the manual page of $page has warnings"
done
# The installed entry serves: nothing was written into the user's folders for the types.
[ ! -e "$HOME/.local/share/applications/zelmor.desktop" ] ||
  fail "the first start wrote a desktop entry of its own beside the installed one"

echo "== remove"
cd "$root"
$SUDO apt-get remove -y -qq zelmor >/dev/null
# apt knows a removed package no more when it kept nothing (it comes from no archive): dpkg
# purges whatever is left of it.
$SUDO dpkg --purge zelmor >/dev/null 2>&1
installed=0
dpkg-query -W -f='${Status}' zelmor 2>/dev/null | grep -q "installed" && fail "zelmor is still installed"
left=()
while IFS= read -r path; do
  [ -f "$path" ] || [ -L "$path" ] && left+=("$path")
done <"$work/files"
[ ${#left[@]} -eq 0 ] || fail "left after purge: ${left[*]}"
leftovers=$(find /usr -xdev \( -iname '*zelmor*' -o -iname 'gidane*' \) 2>/dev/null || true)
[ -z "$leftovers" ] || fail "left under /usr: $leftovers"
for type in application/x-zelmor application/x-zelmor-tutorial; do
  ! grep -q "^$type=" /usr/share/applications/mimeinfo.cache ||
    fail "the desktop database still names $type"
done
echo "check-package: fine"
