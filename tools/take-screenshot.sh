#!/usr/bin/env bash
# Takes the README's screenshot from the running editor: starts it under Xvfb, opens a map
# through File > Open as a user would, selects a few cells and grabs the screen.
# Usage: tools/take-screenshot.sh [MAP] [OUT.png] [ZOOM]   (needs xdotool and imagemagick:
# ./dev screenshot installs them, builds the editor and runs this)
# ZOOM: zoom steps after opening the map, as Ctrl+wheel notches over the grid: -3 is 25 %,
# 4 is 200 %; 0, the default, stays at 100 %. "fit": View > Fit Level (Ctrl+9) with the
# View > Overview window open beside the editor, both in the picture.
set -euo pipefail
cd "$(dirname "$0")/.."
map=$(realpath "${1:-examples/sunken-grotto.txt}")
out=${2:-docs/screenshot.png}
zoom=${3:-0}
mkdir -p "$(dirname "$out")"
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
chmod 700 "$XDG_RUNTIME_DIR"
xvfb-run -a -s "-screen 0 1200x760x24" bash -c '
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
  fit=0
  if [ "$2" = fit ]; then
    fit=1
    xdotool key ctrl+9; sleep 0.5
  else
    for _ in $(seq 1 "${2#-}"); do
      if [ "$2" -lt 0 ]; then xdotool keydown ctrl click 5 keyup ctrl; else xdotool keydown ctrl click 4 keyup ctrl; fi
      sleep 0.3
    done
  fi
  # Select a block of cells with a drag, then pick a tile in the palette.
  from="215 $((215 + bar))" via="280 $((250 + bar))" to="345 $((280 + bar))"
  if [ $fit -eq 1 ]; then from="120 $((120 + bar))" via="140 $((135 + bar))" to="160 $((150 + bar))"; fi
  xdotool mousemove $from; sleep 0.3; xdotool click 1; sleep 0.3; xdotool mousedown 1; sleep 0.3
  xdotool mousemove $via; sleep 0.2; xdotool mousemove $to; sleep 0.2; xdotool mouseup 1
  xdotool mousemove 720 $((170 + bar)) click 1
  # Back over the grid, so the status bar names the cell under the pointer.
  xdotool mousemove 300 $((130 + bar))
  sleep 0.5
  if [ $fit -eq 1 ]; then
    # View > Overview, the menu'"'"'s last command; its window stands right of the editor.
    xdotool mousemove 93 8 click 1; sleep 0.5
    xdotool mousemove 130 118 click 1; sleep 1
    xdotool mousemove 300 130; sleep 0.5
    overview=$(xdotool search --sync --name "^Overview$" | head -n 1)
    xdotool windowmove "$overview" 866 0; sleep 0.5
    height=$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: [0-9]*x//p")
    import -window root -crop "1136x${height}+0+0" "$1"
  else
    import -window root -crop "$(xdotool getwindowgeometry "$window" | sed -n "s/.*Geometry: //p")+0+0" "$1"
  fi
  kill "$editor"
' "$map" "$out" "$zoom"
echo "wrote $out"
