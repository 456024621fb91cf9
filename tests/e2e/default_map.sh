#!/usr/bin/env bash
# Starts quendral on the sample network: the Debug pane holds the sample's map, the About box
# comes and goes, and "Konec" ends the program with status 0. Keeps screenshots of both windows.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
source "$(dirname "$0")/lib.sh"

start_display
provide_default_document "$SOURCE_DIR/examples/network.xml"
start_quendral
main=$(wait_window Quendral)

diff <(copy_pane "$main") "$SOURCE_DIR/examples/network.map" || fail "pane differs from the sample's map"
screenshot main-window.png

choose_menu_item "$main" "${MENU_NAPOVEDA[@]}" "${ITEM_O_PROGRAMU[@]}" window_shown About
about=$(wait_window About)
screenshot about-box.png
click "$about" "${ABOUT_OK[@]}"
wait_until 10 window_gone About || fail "OK did not hide the About box"
window_shown Quendral || fail "main window gone"

choose_menu_item "$main" "${MENU_SOUBOR[@]}" "${ITEM_KONEC[@]}" bash -c "! kill -0 $QUENDRAL_PID 2>/dev/null"
wait_exit
[ "$STATUS" -eq 0 ] || fail "exit status $STATUS after Konec"
echo "PASS"
