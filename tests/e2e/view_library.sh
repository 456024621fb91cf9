#!/bin/bash
# quendral-view opens a Verilog netlist with its Liberty library through "Otevřít s knihovnou…"
# (Ctrl+Shift+O): the netlist typed in, the library picked in the open dialog, the top module
# typed, Enter. Then problems in the drawing: each has a mark in its severity's colour, a click on
# a mark chooses its row in the problems pane, and choosing a row rings its mark.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4
source "$SOURCE_DIR/tests/e2e/lib.sh"
readonly NETLIST="$SOURCE_DIR/tests/data/sim/cells.v"
readonly LIBRARY="$SOURCE_DIR/tests/data/liberty/small.lib"
# The drawing and the problems pane of the window (1000 × 700, no frame) as regions.
readonly DRAWING=694x480+0+72 PROBLEMS=1000x130+0+570
start_display

# How many pixels of `colour` (#RRGGBB) a picture among the artefacts holds.
pixels_of() { # file colour
  convert "$ARTEFACTS/$1" -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info:
}
# The first pixel of `colour` in a picture among the artefacts, as "X Y".
first_pixel_of() { # file colour
  convert "$ARTEFACTS/$1" txt:- | grep -i -m1 " $2" | sed 's/^\([0-9]*\),\([0-9]*\):.*/\1 \2/'
}

start_view "$SOURCE_DIR/tests/data/circuits/iscas85/c17.bench"
window=$(wait_window "c17.bench – Quendral-view")
focus_window "$window"
xdotool key --clearmodifiers ctrl+shift+o
dialog=$(wait_window "Otevřít s knihovnou")
focus_window "$dialog"
# The netlist field has the focus; its text (the shown file's) is replaced.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 5 "$NETLIST"
# Tab to "Procházet…", Tab to the library list, Tab to "Přidat…", which opens the open dialog.
xdotool key --clearmodifiers Tab Tab Tab space
sleep 1
# The open dialog's file name field has the focus.
xdotool type --delay 5 "$LIBRARY"
xdotool key --clearmodifiers Return
sleep 0.5
window_shot "$dialog" view_library_dialog.png
focus_window "$dialog"
# Alt+H: the top module's field.
xdotool key --clearmodifiers alt+h
xdotool type --delay 5 cells
window_shot "$dialog" view_library_dialog_filled.png
xdotool key --clearmodifiers Return
wait_until 30 window_shown "cells.v – Quendral-view" ||
  fail "the netlist was not shown with its library (see view_library_dialog_filled.png)"
window=$(wait_window "cells.v – Quendral-view")
sleep 0.5
window_shot "$window" view_library_shown.png
kill "$QUENDRAL_PID"
wait "$QUENDRAL_PID" 2>/dev/null || true
QUENDRAL_PID=

start_view "$SOURCE_DIR/tests/data/view/problem-marks.xml"
window=$(wait_window "problem-marks.xml – Quendral-view")
xdotool mousemove --window "$window" 990 690
sleep 0.5
import -window "$window" -crop "$DRAWING" +repage "$ARTEFACTS/view_marks_drawing.png"
[ "$(pixels_of view_marks_drawing.png '#D01010')" -gt 5 ] || fail "no error's mark in the drawing"
[ "$(pixels_of view_marks_drawing.png '#F0A000')" -gt 5 ] || fail "no warning's mark in the drawing"
# A click on an error's mark chooses its row.
read -r x y < <(first_pixel_of view_marks_drawing.png '#D01010')
import -window "$window" -crop "$PROBLEMS" +repage "$ARTEFACTS/view_marks_problems_before.png"
click "$window" "$x" $((y + 72 + 2))
xdotool mousemove --window "$window" 990 690
sleep 0.5
window_shot "$window" view_marks_clicked.png
import -window "$window" -crop "$PROBLEMS" +repage "$ARTEFACTS/view_marks_problems_after.png"
[ "$(pixels_differing view_marks_problems_before.png view_marks_problems_after.png)" -gt 20 ] ||
  fail "a click on a mark did not choose its problem's row"
import -window "$window" -crop "$DRAWING" +repage "$ARTEFACTS/view_marks_ringed.png"
[ "$(pixels_of view_marks_ringed.png '#DC281E')" -gt 5 ] || fail "the chosen mark has no ring"
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
echo PASS
