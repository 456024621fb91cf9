#!/bin/bash
# quendral-view started on a netlist named on its command line: the drawing paints and has the
# keyboard, + / − zoom and the arrow keys pan it (each key changes the picture), and Ctrl+Q ends
# it.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4
source "$SOURCE_DIR/tests/e2e/lib.sh"
start_display
start_view "$SOURCE_DIR/tests/data/circuits/iscas85/c432.bench"
title="c432.bench – Quendral-view"
window=$(wait_window "$title")
focus_window "$window"
# The pointer over the empty problems pane, so that no tooltip comes into the pictures.
xdotool mousemove --window "$window" 500 680
sleep 0.3
window_shot "$window" view_open.png
before=view_open.png
step=0
for key in plus plus minus Left Up Right Down ctrl+0; do
  step=$((step + 1))
  xdotool key --clearmodifiers "$key"
  sleep 0.3
  after="view_key_${step}_${key//+/_}.png"
  window_shot "$window" "$after"
  [ "$(pixels_differing "$before" "$after")" -gt 100 ] || fail "key $key did not change the drawing"
  before=$after
done
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
xdotool key --clearmodifiers ctrl+q
wait_until 10 window_gone "$title" || fail "Ctrl+Q did not close the window"
echo PASS
