#!/usr/bin/env bash
# Installs the Debian package and checks the installed programs: the files are in place,
# lodeforge-map runs and draws with the pictures compiled into it, and the editor starts on the
# offscreen platform and is still running with its window shown a few seconds later.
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

for file in /usr/bin/lodeforge /usr/bin/lodeforge-map \
  /usr/share/applications/lodeforge.desktop; do
  [ -f "$file" ] || fail "$file is not installed"
done
for size in 16 32 48 64 128 256; do
  icon=/usr/share/icons/hicolor/${size}x${size}/apps/lodeforge.png
  [ -f "$icon" ] || fail "$icon is not installed"
done

work=$(mktemp -d /tmp/lodeforge-check.XXXXXX)
editor=
trap '[ -n "$editor" ] && kill "$editor" 2>/dev/null; rm -rf "$work"' EXIT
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
# A PNG's width and height stand in bytes 16 to 23: 640 and 640.
[ "$(od -An -tx1 -j16 -N8 "$work/map.png" | tr -d ' \n')" = 0000028000000280 ] ||
  fail "the rendered map is not 640 x 640 pixels"

# The editor takes no command line and has no way to close itself: it is started offscreen, must
# still be running after three seconds (it shows its window before entering the event loop, and
# a missing picture or platform plugin ends it at once), and is then ended with SIGTERM.
QT_QPA_PLATFORM=offscreen /usr/bin/lodeforge >"$work/editor.log" 2>&1 &
editor=$!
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
