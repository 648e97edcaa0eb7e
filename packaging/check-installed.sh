#!/usr/bin/env bash
# Installs the Debian package and checks the installed programs: the files are in place, the
# desktop entry and the software centre's entry are valid, a map file is of the map type and a
# plain note stays a text file, no mailcap entry claims text/plain,
# lodeforge-map runs and draws with the pictures compiled into it, the editor answers --help and
# --version without a display, and it starts on the offscreen platform with a map file named on
# its command line, opens that file, and is still running with its window shown a few seconds
# later.
# usage: packaging/check-installed.sh [PACKAGE.deb]   (default: the one ./dev package made)
set -euo pipefail
cd "$(dirname "$0")/.."

deb=${1:-$(ls build/release/vantrel-lodeforge_*.deb 2>/dev/null | head -n 1)}
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "check-installed: no package found; run ./dev package first" >&2
  exit 2
fi
deb=$(realpath "$deb")

sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
echo "check-installed: installing $deb"
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install --reinstall -y -q --no-install-recommends "$deb"

fail() {
  echo "check-installed: FAILED: $*" >&2
  exit 1
}

doc=/usr/share/doc/vantrel-lodeforge
example=/usr/share/vantrel-lodeforge/examples/sunken-grotto.txt
schemas=/usr/share/vantrel-lodeforge/schemas
schema=$schemas/check-report.schema.json
desktop=/usr/share/applications/lodeforge.desktop
metainfo=/usr/share/metainfo/invalid.vantrel.lodeforge.metainfo.xml
for file in /usr/bin/lodeforge /usr/bin/lodeforge-map \
  "$desktop" "$metainfo" /usr/share/mime/packages/vantrel-lodeforge.xml \
  /usr/share/man/man1/lodeforge.1.gz /usr/share/man/man1/lodeforge-map.1.gz \
  $doc/copyright $doc/changelog.gz $doc/README.md.gz "$example" "$schema" \
  $schemas/normalize-report.schema.json $schemas/diff-report.schema.json \
  $schemas/merge-report.schema.json; do
  [ -f "$file" ] || fail "$file is not installed"
done
for size in 16 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/lodeforge.png
  [ -f "$icon" ] || fail "$icon is not installed"
done

# The desktop's own tools take the entries as they are installed.
desktop-file-validate "$desktop" || fail "desktop-file-validate found faults in $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli found faults in $metainfo"

work=$(mktemp -d /tmp/lodeforge-check.XXXXXX)
editor=
watcher=
trap '[ -n "$editor" ] && kill "$editor" 2>/dev/null; [ -n "$watcher" ] && kill "$watcher" 2>/dev/null; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"

# lodeforge-map: a small map checks clean and renders at 32 pixels a cell.
{
  printf 'Check\r\nterrain 1\r\nbackground 1\r\nwater clear\r\n'
  for _ in $(seq 20); do printf 'xb#                 \r\n'; done
} >"$work/map.txt"
/usr/bin/lodeforge-map --version
/usr/bin/lodeforge-map check "$work/map.txt" || fail "lodeforge-map check found faults in a clean map"
/usr/bin/lodeforge-map render "$work/map.txt" -o "$work/map.png" 2>"$work/render.log" ||
  fail "lodeforge-map render: $(cat "$work/render.log")"
# The installed schema of check's JSON is the one the tool prints, and the JSON it writes holds
# to it (Debian's python3-jsonschema, when installed).
/usr/bin/lodeforge-map check --schema | cmp -s - "$schema" ||
  fail "lodeforge-map check --schema does not print $schema"
/usr/bin/lodeforge-map normalize --schema | cmp -s - $schemas/normalize-report.schema.json ||
  fail "lodeforge-map normalize --schema does not print $schemas/normalize-report.schema.json"
# The manual page lists the map characters, made from the tile table at build time.
zcat /usr/share/man/man1/lodeforge-map.1.gz | grep -q '^\.SH MAP CHARACTERS$' ||
  fail "the manual page of lodeforge-map lists no map characters"
if /usr/bin/python3 -c 'import jsonschema' 2>/dev/null; then
  /usr/bin/lodeforge-map check --format json "$work/map.txt" >"$work/check.json" ||
    fail "lodeforge-map check --format json failed"
  /usr/bin/python3 -c 'import json, sys, jsonschema
jsonschema.validate(json.load(open(sys.argv[2])), json.load(open(sys.argv[1])))' "$schema" \
    "$work/check.json" || fail "the JSON of lodeforge-map check does not hold to $schema"
fi
# A PNG's width and height stand in bytes 16 to 23: 640 and 640.
[ "$(od -An -tx1 -j16 -N8 "$work/map.png" | tr -d ' \n')" = 0000028000000280 ] ||
  fail "the rendered map is not 640 x 640 pixels"

# The file type: shared-mime-info's trigger has taken the map type in. A map, named .txt like
# any note, is a Brinehold map by its header; a note stays a text file; the desktop entry names
# the map type alone, so mailcap (built from the desktop entries) has no lodeforge entry for
# text/plain.
content_type() {
  gio info -a standard::content-type "$1" | sed -n 's/^ *standard::content-type: //p'
}
printf 'Shopping list\r\nterrain of the garden, then\r\nbackground music\r\n' >"$work/note.txt"
for map in "$example" "$work/map.txt"; do
  [ "$(content_type "$map")" = application/x-brinehold-map ] ||
    fail "$map is of type $(content_type "$map"), not application/x-brinehold-map"
done
[ "$(content_type "$work/note.txt")" = text/plain ] ||
  fail "a plain note is of type $(content_type "$work/note.txt"), not text/plain"
grep -q '^MimeType=application/x-brinehold-map;$' "$desktop" ||
  fail "the desktop entry does not name the map type alone"
if [ -f /etc/mailcap ]; then
  if grep -E '^text/plain;.*lodeforge' /etc/mailcap; then
    fail "/etc/mailcap has a text/plain entry for the editor"
  fi
  grep -qE '^application/x-brinehold-map;.*lodeforge' /etc/mailcap ||
    fail "/etc/mailcap has no entry for the map type"
fi

# --help and --version need no display: they are answered before any window is tried.
version=$(/usr/bin/lodeforge-map --version)
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM)
[ "$("${no_display[@]}" /usr/bin/lodeforge --version)" = "lodeforge ${version#lodeforge-map }" ] ||
  fail "lodeforge --version does not print the version lodeforge-map does ($version)"
"${no_display[@]}" /usr/bin/lodeforge --help | grep -q '^Usage: lodeforge \[FILE\]' ||
  fail "lodeforge --help prints no usage"

# The editor has no way to close itself: it is started offscreen with a map file, must still be
# running after three seconds (it shows its window before entering the event loop, and a
# missing picture or platform plugin ends it at once), and is then ended with SIGTERM. That it
# read the file is seen by inotify: the file is closed after reading (the editor takes regular
# files only, so a pipe would not do).
cp "$example" "$work/level.txt"
inotifywait -m -e close_nowrite --format '%e' "$work/level.txt" >"$work/opened" 2>"$work/watch.log" &
watcher=$!
timeout 10 sh -c 'until grep -q "Watches established" "$1"; do sleep 0.05; done' sh "$work/watch.log" ||
  fail "inotifywait did not start: $(cat "$work/watch.log")"
QT_QPA_PLATFORM=offscreen /usr/bin/lodeforge "$work/level.txt" >"$work/editor.log" 2>&1 &
editor=$!
opened=0
timeout 20 sh -c 'until [ -s "$1" ]; do sleep 0.05; done' sh "$work/opened" && opened=1
kill "$watcher" 2>/dev/null || true
wait "$watcher" 2>/dev/null || true
watcher=
[ "$opened" -eq 1 ] ||
  fail "the editor did not read the map file named on its command line: $(cat "$work/editor.log")"
sleep 3
if ! kill -0 "$editor" 2>/dev/null; then
  status=0
  wait "$editor" || status=$?
  fail "the editor ended by itself with status $status: $(cat "$work/editor.log")"
fi
kill -TERM "$editor"
status=0
wait "$editor" || status=$?
editor=
[ "$status" -eq 143 ] || fail "the editor did not end on SIGTERM (status $status)"
if [ -s "$work/editor.log" ]; then
  echo "check-installed: the editor wrote:" >&2
  cat "$work/editor.log" >&2
fi
echo "check-installed: OK: $(dpkg-query -W -f='${Package} ${Version}' vantrel-lodeforge) works"
