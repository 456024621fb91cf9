#!/bin/bash
# quendral-view started on a netlist named on its command line: the drawing paints, the zoom and
# pan keys keep it answering, and Ctrl+Q ends it.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4
source "$SOURCE_DIR/tests/e2e/lib.sh"
start_display
(cd "$WORKDIR" && QUENDRAL_VIEW_TRACE=1 XDG_CONFIG_HOME="$WORKDIR" \
  exec "$VIEW" "$SOURCE_DIR/tests/data/circuits/iscas85/c432.bench") >"$WORKDIR/quendral.log" 2>&1 &
QUENDRAL_PID=$!
painted() { grep -q "first drawing painted" "$WORKDIR/quendral.log"; }
wait_until 60 painted || fail "no drawing was painted"
window=$(wait_window "c432.bench – Quendral-view")
click "$window" 300 300
for key in plus plus plus Left Up Right Down minus; do
  xdotool key "$key"
  sleep 0.1
done
import -window root "$ARTEFACTS/view_open.png"
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
xdotool key ctrl+q
wait_until 10 window_gone "c432.bench – Quendral-view" || fail "Ctrl+Q did not close the window"
echo PASS
