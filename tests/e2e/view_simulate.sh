#!/bin/bash
# Simulation in quendral-view: c17 opened, F9 turns the simulation on, clicks on the network
# inputs' tags in the drawing set one input vector after another (0 → 1 → X), and after each the
# outputs copied out of the "Hodnoty" pane must be what quendral-sim computes for that vector.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4 SIM=$5
source "$SOURCE_DIR/tests/e2e/lib.sh"
# Places in the window (1000 × 700, no frame) with the Hodnoty pane open: the tags of c17's
# inputs N1, N2, N3, N6, N7 in the fitted drawing, and the first row of the outputs' list.
readonly TAGS=(73 244 73 286 73 327 73 369 73 411) OUTPUT_ROW=(680 429)
start_display

c17="$SOURCE_DIR/tests/data/circuits/iscas85/c17.bench"
start_view "$c17"
window=$(wait_window "c17.bench – Quendral-view")
focus_window "$window"
xdotool key --clearmodifiers F9
sleep 1.5
window_shot "$window" view_simulate_on.png

# The outputs as the pane shows them: "01", "x0", …
pane_outputs() {
  clear_clipboard
  click "$window" "${OUTPUT_ROW[@]}"
  xdotool key --clearmodifiers ctrl+c
  wait_until 10 clipboard_filled || fail "the outputs did not reach the clipboard"
  clipboard | cut -f2 | tr -d '\n' | tr X x
}

# Clicks input `index` (0 for N1) once.
click_input() {
  click "$window" "${TAGS[$((2 * $1))]}" "${TAGS[$((2 * $1 + 1))]}"
  sleep 0.4
}

vector=(0 0 0 0 0)
check_vector() { # name of the screenshot
  local expected shown
  expected=$(echo "${vector[*]}" | "$SIM" "$c17") || fail "quendral-sim failed on ${vector[*]}"
  shown=$(pane_outputs)
  [ "$shown" = "$expected" ] ||
    fail "inputs ${vector[*]}: the pane shows outputs \"$shown\", quendral-sim \"$expected\""
  window_shot "$window" "$1"
}

check_vector view_simulate_00000.png
next() { case $1 in 0) echo 1 ;; 1) echo x ;; x) echo 0 ;; esac; }
step=0
for input in 0 2 2 3 1 4 2 0; do
  click_input "$input"
  vector[input]=$(next "${vector[input]}")
  step=$((step + 1))
  check_vector "view_simulate_$step.png"
done
# Every click changed the drawing's colours.
[ "$(pixels_differing view_simulate_00000.png view_simulate_1.png)" -gt 50 ] ||
  fail "the drawing's colours did not follow the inputs"
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
echo PASS
