#!/usr/bin/env bash
# Takes the README's screenshot from the running editor: starts it under Xvfb, opens a map
# through File > Open as a user would, selects a few cells and grabs the screen.
# Usage: tools/take-screenshot.sh [MAP] [OUT.png] [ZOOM]   (needs xdotool and imagemagick:
# ./dev screenshot installs them, builds the editor and runs this)
# ZOOM: zoom steps after opening the map, as Ctrl+wheel notches over the grid: -3 is 25 %,
# 4 is 200 %; 0, the default, stays at 100 %.
set -euo pipefail
cd "$(dirname "$0")/.."
map=$(realpath "${1:-examples/sunken-grotto.txt}")
out=${2:-docs/screenshot.png}
zoom=${3:-0}
mkdir -p "$(dirname "$out")"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1100x760x24" bash -c '
  build/dev/ui/lodeforge & editor=$!
  # The tool bar stands between the menu bar and the grid and palette: every place below it
  # is that much lower.
  bar=47
  sleep 2
  window=$(xdotool search --sync --name "^Vantrel Lodeforge$" | head -n 1)
  xdotool windowmove "$window" 0 0
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
  xdotool key ctrl+o
  sleep 1.5
  xdotool type --delay 20 "$0"
  xdotool key Return
  sleep 1
  xdotool mousemove 215 $((215 + bar)) click 1; sleep 0.3
  for _ in $(seq 1 "${2#-}"); do
    if [ "$2" -lt 0 ]; then xdotool keydown ctrl click 5 keyup ctrl; else xdotool keydown ctrl click 4 keyup ctrl; fi
    sleep 0.3
  done
  # Select a block of cells with a drag, then pick a tile in the palette.
  xdotool mousemove 215 $((215 + bar)); sleep 0.3; xdotool click 1; sleep 0.3; xdotool mousedown 1; sleep 0.3
  xdotool mousemove 280 $((250 + bar)); sleep 0.2; xdotool mousemove 345 $((280 + bar)); sleep 0.2; xdotool mouseup 1
  xdotool mousemove 720 $((170 + bar)) click 1
  # Back over the grid, so the status bar names the cell under the pointer.
  xdotool mousemove 300 $((130 + bar))
  sleep 0.5
  import -window root -crop "$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: //p")+0+0" "$1"
  kill "$editor"
' "$map" "$out" "$zoom"
echo "wrote $out"
