#!/bin/bash
# Export from quendral-view by the keyboard: Ctrl+E, the whole drawing, a file name typed into the
# save dialog; the file written must keep the drawing rules (svg-rules).
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
VIEW=$4 SVG_RULES=$5
source "$SOURCE_DIR/tests/e2e/lib.sh"
start_display
network="$SOURCE_DIR/examples/network.xml"
start_view "$network"
window=$(wait_window "network.xml – Quendral-view")
focus_window "$window"
out="$WORKDIR/exported.svg"
xdotool key --clearmodifiers ctrl+e
wait_window "Exportovat" >/dev/null
sleep 0.5
window_shot "$(find_windows Exportovat | head -n1)" view_export_what.png
xdotool key --clearmodifiers Return
# The save dialog comes under the same title once the first box is gone.
sleep 1
dialog=$(wait_window "Exportovat")
window_shot "$dialog" view_export_file.png
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 10 "$out"
xdotool key --clearmodifiers Return
wait_until 20 test -s "$out" || fail "nothing was exported to $out"
cp "$out" "$ARTEFACTS/view_export.svg"
"$SVG_RULES" "$network" "$out" || fail "the exported drawing breaks the drawing rules"
kill -0 "$QUENDRAL_PID" || fail "quendral-view ended"
echo PASS
