#!/bin/bash
# The layout's figures on networks whose `y` carry no order: each gate's `y` replaced by a random
# number, so that the map's order within a column is as good as random. Documents written by
# quendral-convert order each level by logic level and source order, a start far better than a
# network drawn by hand or by another tool would give; this shows what the sweeps make of a start
# without that help (the count the crossings after the sweeps are compared with).
# Usage: bench/layout/shuffled-start.sh BUILD_DIR [SEED] [FILE.xml...]
#        (without files, the EPFL hyp circuit of the repository converted to a document)
set -euo pipefail
build=$1
shift
seed=1
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
  seed=$1
  shift
fi
here=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ $# -eq 0 ]; then
  "$build/convert/quendral-convert" "$here/tests/data/circuits/epfl/hyp.aig" "$work/hyp.xml"
  set -- "$work/hyp.xml"
fi
for file in "$@"; do
  shuffled="$work/$(basename "$file" .xml)-shuffled-y.xml"
  perl -pe "BEGIN { srand($seed) } s/(\\sy=\")\\d+\"/\$1 . int(rand(2_000_000_000)) . '\"'/ge" \
    "$file" >"$shuffled"
  "$build/bench/layout/layout-bench" "$shuffled"
done
