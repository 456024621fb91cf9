#!/bin/bash
# The schematic window on a large network, in a private Xvfb display: the time from start to the
# first painted drawing next to quendral-map's time on the same file (measured in the same run),
# the peak memory with the network open next to the size of its map text, and the longest time
# the window did not answer while opening (a 5 ms heartbeat inside the program).
# Usage: bench/view/first-picture.sh BUILD_DIR FILE...   (FILE: a document or a netlist)
set -euo pipefail
build=$1
shift
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb QUENDRAL_VIEW_TRACE=1

for file in "$@"; do
  document=$file
  case "$file" in *.xml) ;; *)
    document="$work/$(basename "$file").xml"
    "$build/convert/quendral-convert" "$file" "$document" ;;
  esac
  start=$(date +%s.%N)
  "$build/cli/quendral-map" "$document" >"$work/map.txt"
  map=$(echo "$(date +%s.%N) - $start" | bc)
  mapBytes=$(stat -c %s "$work/map.txt")

: >"$work/view.log"
  start=$(date +%s.%N)
  "$build/view/quendral-view" "$file" 2>"$work/view.log" &
  view=$!
  until grep -q "first drawing painted" "$work/view.log"; do sleep 0.005; done
  first=$(echo "$(date +%s.%N) - $start" | bc)
  until grep -q "longest stall" "$work/view.log"; do sleep 0.1; done
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$view/status")
  stall=$(sed -n 's/.*longest stall \([0-9]*\) ms.*/\1/p' "$work/view.log")
  kill $view; wait $view 2>/dev/null || true

  goalTime=$(echo "2 * $map + 0.5" | bc)
  goalMemory=$((3 * mapBytes / 1024 + 200 * 1024))
  printf '%s\n' "$(basename "$file"):"
  printf '  first picture   %6.2f s   (quendral-map %.2f s; goal <= %.2f s)\n' "$first" "$map" "$goalTime"
  printf '  peak memory     %6d MiB (map text %d MiB; goal <= %d MiB)\n' $((peak / 1024)) \
    $((mapBytes / 1048576)) $((goalMemory / 1024))
  printf '  longest stall   %6d ms  (goal <= 50 ms)\n' "$stall"
done
