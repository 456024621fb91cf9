#!/bin/bash
# quendral-view used as a daily tool, on problems.xml: each problem row chosen in turn (the
# nets pane follows the one selection, and a row that points at nothing drawn clears it), a gate
# found with Ctrl+F, + after a click on the drawing's tab, and an XML file that is no network
# opened from Ctrl+O: a message says so and the shown network stays.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4
source "$SOURCE_DIR/tests/e2e/lib.sh"
readonly PROBLEM_ROWS=(589 619 649) PROBLEM_X=300 TAB=(20 60) QUIET=(500 690)
readonly DRAWING=694x450+0+72 NET_LIST=296x200+702+330
start_display
start_view "$SOURCE_DIR/examples/problems.xml"
title="problems.xml – Quendral-view"
window=$(wait_window "$title")
focus_window "$window"
quiet() { xdotool mousemove --window "$window" "${QUIET[@]}"; sleep 0.5; }
crops() { # name
  import -window "$window" -crop "$DRAWING" "$ARTEFACTS/view_daily_$1_drawing.png"
  import -window "$window" -crop "$NET_LIST" "$ARTEFACTS/view_daily_$1_nets.png"
}
differs() { # name name part
  [ "$(pixels_differing "view_daily_$1_$3.png" "view_daily_$2_$3.png")" -gt 20 ]
}
quiet
crops none
row=0
for y in "${PROBLEM_ROWS[@]}"; do
  row=$((row + 1))
  click "$window" "$PROBLEM_X" "$y"
  quiet
  window_shot "$window" "view_daily_row$row.png"
  crops "row$row"
done
# Cin (5:3), then Carry (13:5): each shows in the drawing and in the nets pane, differently.
differs none row1 drawing || fail "the Cin row did not show in the drawing"
differs none row1 nets || fail "the Cin row did not choose Cin in the nets pane"
differs row1 row2 nets || fail "the Carry row did not move the nets pane's choice"
# <Gate> (16:3) points at nothing drawn: no net stays chosen.
differs none row3 nets && fail "the <Gate> row left a net chosen in the nets pane"

# Ctrl+F, gate 2: the drawing goes to it, near enough for symbols.
xdotool key --clearmodifiers ctrl+f
sleep 0.3
xdotool type --delay 50 2
xdotool key --clearmodifiers Escape Return
quiet
window_shot "$window" view_daily_find.png
crops find
differs row3 find drawing || fail "Ctrl+F 2 did not go to gate 2"

# + after a click on the drawing's tab.
click "$window" "${TAB[@]}"
quiet
crops tab
xdotool key --clearmodifiers plus
quiet
crops plus
differs tab plus drawing || fail "+ did nothing after a click on the tab"

# An XML file that is no network: refused with a message; the network stays.
printf '<?xml version="1.0"?>\n<mime-info><mime-type type="a/b"/></mime-info>\n' \
  >"$WORKDIR/foreign.xml"
xdotool key --clearmodifiers ctrl+o
sleep 1
xdotool type --delay 20 "$WORKDIR/foreign.xml"
xdotool key --clearmodifiers Return
sleep 1
screenshot view_daily_foreign.png
xdotool key --clearmodifiers Return
sleep 0.5
window_shown "$title" || fail "the shown network was replaced"
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
echo PASS
