#!/usr/bin/env bash
# Loads a broken document through the path field and the load button: an error box with the
# parser's reason and line comes up, and after it the window carries on with its map unchanged;
# a file that is not there is named in its box.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
source "$(dirname "$0")/lib.sh"

start_display
provide_default_document "$SOURCE_DIR/examples/network.xml"
printf '<net>\n<gate y="1" type="AND">\n</net>\n' >"$WORKDIR/broken.xml"
start_quendral
main=$(wait_window Quendral)

click "$main" "${PATH_FIELD[@]}"
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 20 broken.xml
click "$main" "${LOAD_BUTTON[@]}"
box=$(wait_window quendral)
screenshot error-box.png
text=$(copy_box_text "$box")
grep -q 'Line: 3' <<<"$text" || fail "error box text: $text"
dismiss_box "$box" quendral

window_shown Quendral || fail "main window gone after the error"
diff <(copy_pane "$main") "$SOURCE_DIR/examples/network.map" || fail "pane changed by a failed load"

# A file that is not there: the box names it as it was typed.
click "$main" "${PATH_FIELD[@]}"
xdotool key --clearmodifiers ctrl+a BackSpace
xdotool type --delay 20 missing.xml
click "$main" "${LOAD_BUTTON[@]}"
box=$(wait_window quendral)
screenshot missing-file-box.png
text=$(copy_box_text "$box")
grep -Fqx 'Cannot open "missing.xml": No such file or directory' <<<"$text" ||
  fail "error box text: $text"
dismiss_box "$box" quendral

choose_menu_item "$main" "${MENU_SOUBOR[@]}" "${ITEM_KONEC[@]}" bash -c "! kill -0 $QUENDRAL_PID 2>/dev/null"
wait_exit
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after Konec"
echo "PASS"
