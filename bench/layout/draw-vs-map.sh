#!/bin/bash
# quendral-draw against quendral-map on the same files, one after the other, several rounds:
# the median wall time, processor time and peak memory of each, and the ratios that the drawing
# is held to (time ≤ 3 × the map's; peak memory ≤ 2 × the map's plus the SVG writer's buffers).
# Usage: bench/layout/draw-vs-map.sh BUILD_DIR [ROUNDS] FILE...   (FILE: a network description
# document; without files, the EPFL hyp circuit of the repository converted to one)
set -euo pipefail
build=$1
shift
rounds=5
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  rounds=$1
  shift
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  "$build/convert/quendral-convert" "$here/tests/data/circuits/epfl/hyp.aig" "$work/hyp.xml"
  set -- "$work/hyp.xml"
fi

# Writer buffers: up to four pieces of 1 MiB (one filling, two waiting, one being written).
readonly writerMiB=4

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run NAME COMMAND...: appends "wall cpu peakKiB" to $work/NAME
run() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time" >>"$work/$name"
}

for file in "$@"; do
  rm -f "$work/map" "$work/draw"
  for _ in $(seq 1 "$rounds"); do
    run map "$build/cli/quendral-map" "$file"
    rm -f "$work/out.svg" # not timed: freeing the last run's file would count against this one
    run draw "$build/cli/quendral-draw" "$file" "$work/out.svg"
  done
  read -r mapWall mapCpu mapPeak < <(for i in 1 2 3; do cut -d' ' -f$i "$work/map" | median; done | xargs)
  read -r drawWall drawCpu drawPeak < <(for i in 1 2 3; do cut -d' ' -f$i "$work/draw" | median; done | xargs)
  echo "$(basename "$file") ($rounds rounds, medians; SVG $(($(stat -c %s "$work/out.svg") / 1048576)) MiB):"
  printf '  quendral-map   %6.2f s wall %6.2f s processor %7.1f MiB peak\n' "$mapWall" "$mapCpu" "$(echo "$mapPeak / 1024" | bc -l)"
  printf '  quendral-draw  %6.2f s wall %6.2f s processor %7.1f MiB peak\n' "$drawWall" "$drawCpu" "$(echo "$drawPeak / 1024" | bc -l)"
  printf '  time: %.2f x the map (goal <= 3)\n' "$(echo "$drawWall / $mapWall" | bc -l)"
  printf '  peak memory: %.2f x the map; goal <= 2 x map + %d MiB = %.1f MiB\n' \
    "$(echo "$drawPeak / $mapPeak" | bc -l)" "$writerMiB" "$(echo "2 * $mapPeak / 1024 + $writerMiB" | bc -l)"
done
echo "(load average $(cut -d' ' -f1-3 /proc/loadavg))"
