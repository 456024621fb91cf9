#!/usr/bin/env bash
# The keyboard as on the design's desktop, on the real program: Enter in the path field does
# nothing, Enter and keypad Enter on the load button (reached with Tab) load, Alt with a letter
# types nothing into the pane; a name typed into the open dialog and confirmed with Enter, then
# the first click on the load button loads; F10 and a lone Alt lead into the menus.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
source "$(dirname "$0")/lib.sh"

readonly BROWSE_BUTTON=(172 78)

start_display
provide_default_document "$SOURCE_DIR/examples/network.xml"
printf '<net><input id="Z"/></net>\n' >"$WORKDIR/b.xml"
readonly B_MAP='input;  id: Z'
start_quendral
main=$(wait_window Quendral)

pane_is() { # expected-text what
  local text
  text=$(copy_pane "$main")
  [ "$text" = "$1" ] || fail "$2: the pane holds: $(head -c 200 <<<"$text")"
}
sample_map=$(cat "$SOURCE_DIR/examples/network.map") # as copy_pane gives it: no final line breaks

type_path() { # text
  click "$main" "${PATH_FIELD[@]}"
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 20 "$1"
}

# Enter in the path field: nothing happens.
type_path b.xml
xdotool key Return KP_Enter
sleep 0.3
pane_is "$sample_map" "Enter in the path field"

# Tab from the pane reaches the load button; Enter presses it.
click "$main" "${PANE[@]}"
xdotool key Tab Return
pane_is "$B_MAP" "Enter on the load button"

# Keypad Enter too.
type_path 'C:\Olvo\nevnorene1.xml'
click "$main" "${PANE[@]}"
xdotool key Tab KP_Enter
pane_is "$sample_map" "keypad Enter on the load button"

# Alt with a letter types nothing into the pane (a letter alone does).
click "$main" "${PANE[@]}"
xdotool key ctrl+End alt+s alt+shift+x
pane_is "$sample_map" "Alt with a letter in the pane"
xdotool key ctrl+End q
pane_is "$(cat "$SOURCE_DIR/examples/network.map"; printf q)" "a letter in the pane"

# The open dialog: a name typed and confirmed with Enter, then one click on the load button.
click "$main" "${BROWSE_BUTTON[@]}"
wait_window Open >/dev/null
xdotool type --delay 50 b.xml
sleep 0.5
screenshot open-dialog-typed.png
xdotool key Return
wait_until 10 window_gone Open || fail "Enter did not close the open dialog"
screenshot after-open-dialog.png
click "$main" "${LOAD_BUTTON[@]}"
pane_is "$B_MAP" "the first click on the load button after the open dialog"

# A lone Alt enters the menu bar: Right to "Nápověda", Down opens it, Enter on "O programu".
click "$main" "${PANE[@]}"
xdotool key alt
sleep 0.3
xdotool key Right Down Return
wait_window About >/dev/null
xdotool key Return # presses the About box's OK
wait_until 10 window_gone About || fail "Enter did not close the About box"

# F10 enters the menu bar at "Soubor": Down opens it, Enter on "Konec" ends the program.
click "$main" "${PANE[@]}"
xdotool key F10
sleep 0.3
xdotool key Down Return
wait_exit
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after Konec"
echo "PASS"
