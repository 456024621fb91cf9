#!/usr/bin/env bash
# Finds in the Debug pane of the real program: Ctrl+F opens the find box "Najít", Enter finds
# after the cursor, a text that is not there is reported inside the box, Esc closes it, and F3 and
# Shift+F3 go on finding from the main window. Each match is checked by typing over it (a typed
# character replaces the selection) and comparing the pane's text. Keeps screenshots of the box.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
source "$(dirname "$0")/lib.sh"

start_display
provide_default_document "$SOURCE_DIR/examples/network.xml"
start_quendral
main=$(wait_window Quendral)

# The caret at the pane's start; Ctrl+F opens the box with the field focused.
click "$main" "${PANE[@]}"
xdotool key --clearmodifiers ctrl+Home ctrl+f
box=$(wait_window "Najít")
sleep 0.3
xdotool type --delay 20 "id: b"
xdotool key Return
sleep 0.3
screenshot find-box.png

# Not there: the box says so in its own line; no other window comes up.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "xyz"
xdotool key Return
sleep 0.3
screenshot find-not-found.png
[ "$(xdotool search --onlyvisible --name . 2>/dev/null | wc -l)" -ge 2 ] || fail "windows missing"
window_shown "$(basename "$QUENDRAL")" && fail "a message box showed up"

# "typ: " after the cursor (which is after "id: B"): the first gate's; Esc closes the box.
xdotool key --clearmodifiers ctrl+a
xdotool type --delay 20 "typ: "
xdotool key Return
sleep 0.2
xdotool key Escape
wait_until 10 window_gone "Najít" || fail "Esc did not close the find box"

# With the box closed: F3 finds the second gate's "typ: ", Shift+F3 the first one again.
xdotool windowfocus --sync "$main" 2>/dev/null || true
sleep 0.3
xdotool key --clearmodifiers F3
xdotool type --delay 20 "Z"
xdotool key --clearmodifiers shift+F3
xdotool type --delay 20 "Y"
sleep 0.3
screenshot find-typed-over.png

sed -e 's/^1\. gate;  typ: NOT$/1. gate;  YNOT/' -e 's/^2\. gate;  typ: AND$/2. gate;  ZAND/' \
  "$SOURCE_DIR/examples/network.map" >"$WORKDIR/expected.map"
diff <(copy_pane "$main") "$WORKDIR/expected.map" || fail "the matches were not where F3 and Shift+F3 should find them"
echo "PASS"
