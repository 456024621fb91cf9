#!/bin/bash
# The schematic window on large networks, the real program in a private Xvfb display. For each
# file: the time from start to the first painted drawing next to quendral-map's time on the same
# file (measured in the same run), the peak memory with the network open next to the size of its
# map text, and the longest time the window did not answer while opening (a 5 ms heartbeat inside
# the program); each figure next to its goal. With --generated, a network of 1 000 000 gates made
# by gen-network is measured too (its goal for the first picture: 2 × quendral-map + 3 s).
# Usage: bench/view/first-picture.sh BUILD_DIR [--generated] [--liberty LIB]... FILE...   (FILE: a
# document or a netlist, a Verilog one read with the Liberty libraries LIB by quendral-convert and
# quendral-view alike; without files, the EPFL hyp circuit of the repository as .aig and as a
# document). The processor time quendral-view used until its first picture is printed beside the
# wall time: on a busy machine the wall time counts waiting for a processor.
set -euo pipefail
build=$1
shift
generated=false
if [ "${1:-}" = --generated ]; then
  generated=true
  shift
fi
libraries=()
while [ "${1:-}" = --liberty ]; do
  libraries+=(--liberty "$2")
  shift 2
done
here=$(cd "$(dirname "$0")/../.." && pwd)
[ $# -gt 0 ] || set -- "$here/tests/data/circuits/epfl/hyp.aig" hyp.xml
work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.05; done
export DISPLAY=":$(head -n1 "$work/display")" QT_QPA_PLATFORM=xcb QUENDRAL_VIEW_TRACE=1

verdict() { # value goal
  if [ "$(echo "$1 <= $2" | bc)" = 1 ]; then echo met; else echo MISSED; fi
}

# measure FILE SLACK: SLACK seconds are allowed on top of twice quendral-map's time.
measure() {
  local file=$1 slack=$2 document=$1
  case "$file" in *.xml) ;; *)
    document="$work/$(basename "$file").xml"
    "$build/convert/quendral-convert" ${libraries[@]+"${libraries[@]}"} "$file" "$document" ;;
  esac
  local start map mapBytes first peak stall view
  start=$(date +%s.%N)
  "$build/cli/quendral-map" "$document" >"$work/map.txt"
  map=$(echo "$(date +%s.%N) - $start" | bc)
  mapBytes=$(stat -c %s "$work/map.txt")
  rm -f "$work/map.txt"

  : >"$work/view.log"
  start=$(date +%s.%N)
  "$build/view/quendral-view" ${libraries[@]+"${libraries[@]}"} "$file" 2>"$work/view.log" &
  view=$!
  until grep -q "first drawing painted" "$work/view.log"; do sleep 0.005; done
  first=$(echo "$(date +%s.%N) - $start" | bc)
  local ticks cpu
  ticks=$(awk '{print $14 + $15}' "/proc/$view/stat")
  cpu=$(echo "scale=2; $ticks / $(getconf CLK_TCK)" | bc)
  until grep -q "longest stall" "$work/view.log"; do sleep 0.1; done
  peak=$(awk '/VmHWM/ {print $2}' "/proc/$view/status")
  stall=$(sed -n 's/.*longest stall \([0-9]*\) ms.*/\1/p' "$work/view.log")
  busy=$(sed -n 's/.*at most \([0-9]*\) ms of processor time.*/\1/p' "$work/view.log")
  kill $view
  wait $view 2>/dev/null || true

  local goalTime goalMemory
  goalTime=$(echo "2 * $map + $slack" | bc)
  goalMemory=$((3 * mapBytes / 1024 + 200 * 1024))
  printf '%s:\n' "$(basename "$file")"
  printf '  first picture   %6.2f s   goal <= %.2f s (2 x quendral-map %.2f s + %s s): %s\n' \
    "$first" "$goalTime" "$map" "$slack" "$(verdict "$first" "$goalTime")"
  printf '  processor time to the first picture %.2f s (all threads)\n' "$cpu"
  printf '  peak memory     %6d MiB goal <= %d MiB (3 x map text %d MiB + 200 MiB): %s\n' \
    $((peak / 1024)) $((goalMemory / 1024)) $((mapBytes / 1048576)) \
    "$(verdict "$peak" "$goalMemory")"
  printf '  longest stall   %6d ms  goal <= 50 ms: %s\n' "$stall" "$(verdict "$stall" 50)"
  printf '  most processor time of the window between two beats %d ms\n' "$busy"
}

for file in "$@"; do
  if [ "$file" = hyp.xml ]; then
    "$build/convert/quendral-convert" "$here/tests/data/circuits/epfl/hyp.aig" "$work/hyp.xml"
    file="$work/hyp.xml"
  fi
  measure "$file" 0.5
done
if $generated; then
  "$build/bench/gen-network" 1000000 >"$work/generated-1M.xml"
  measure "$work/generated-1M.xml" 3
fi
echo "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
