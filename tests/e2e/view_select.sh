#!/bin/bash
# One selection in quendral-view: a gate clicked in the drawing brings its block to the top of
# the map (the line under it is copied out of the pane and must be that gate's header), and a
# problem chosen in the problems pane selects its net (the drawing and the nets pane change).
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4
source "$SOURCE_DIR/tests/e2e/lib.sh"
# Places in the window (1000 × 700, no frame): a gate's box of c432 fitted to the drawing, the
# map's second line, a problem's row, and the drawing and the nets pane as regions.
readonly C432_GATE=(96 143) MAP_SECOND_LINE=(760 86) PROBLEM_CARRY=(300 619)
readonly DRAWING=694x480+0+72 NET_LIST=296x216+702+336
start_display

start_view "$SOURCE_DIR/tests/data/circuits/iscas85/c432.bench"
window=$(wait_window "c432.bench – Quendral-view")
sleep 0.5
click "$window" "${C432_GATE[@]}"
sleep 0.5
window_shot "$window" view_gate_clicked.png
# The map shows the gate's block from its second line: a click there keeps the same gate.
clear_clipboard
click "$window" "${MAP_SECOND_LINE[@]}"
xdotool key --clearmodifiers Home shift+End ctrl+c
wait_until 10 clipboard_filled || fail "the map's line did not reach the clipboard"
header=$(clipboard)
[[ "$header" =~ ^[0-9]+\.\ gate\;\ \ typ:\ [A-Z]+$ ]] ||
  fail "the map did not scroll to the clicked gate (its second line is \"$header\")"
xdotool key --clearmodifiers ctrl+q
wait_until 10 window_gone "c432.bench – Quendral-view" || fail "Ctrl+Q did not close the window"
wait "$QUENDRAL_PID" 2>/dev/null || true

start_view "$SOURCE_DIR/examples/problems.xml"
window=$(wait_window "problems.xml – Quendral-view")
xdotool mousemove --window "$window" 600 530
sleep 0.5
import -window "$window" -crop "$DRAWING" "$ARTEFACTS/view_problem_drawing_before.png"
import -window "$window" -crop "$NET_LIST" "$ARTEFACTS/view_problem_nets_before.png"
click "$window" "${PROBLEM_CARRY[@]}"
xdotool mousemove --window "$window" 600 530
sleep 0.5
window_shot "$window" view_problem_chosen.png
import -window "$window" -crop "$DRAWING" "$ARTEFACTS/view_problem_drawing_after.png"
import -window "$window" -crop "$NET_LIST" "$ARTEFACTS/view_problem_nets_after.png"
[ "$(pixels_differing view_problem_drawing_before.png view_problem_drawing_after.png)" -gt 20 ] ||
  fail "choosing a problem did not highlight its net in the drawing"
[ "$(pixels_differing view_problem_nets_before.png view_problem_nets_after.png)" -gt 20 ] ||
  fail "choosing a problem did not choose its net in the nets pane"
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
echo PASS
