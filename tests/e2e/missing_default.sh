#!/usr/bin/env bash
# Starts quendral where its default document is missing: the "Application Error" box names the
# failure's kind, the module and an address, and the file that cannot be opened; no main window
# shows, and the exit status is 1.
QUENDRAL=$1 SOURCE_DIR=$2 ARTEFACTS=$3
source "$(dirname "$0")/lib.sh"

start_display
start_quendral
box=$(wait_window 'Application Error')
screenshot application-error.png
text=$(copy_box_text "$box")
grep -Eq '^Exception EDOMParseError in module quendral at [0-9A-F]{8}\.$' <<<"$text" ||
  fail "Application Error text: $text"
grep -Fqx 'Cannot open "C:\Olvo\nevnorene1.xml": No such file or directory' <<<"$text" ||
  fail "Application Error names no file: $text"
window_shown Quendral && fail "main window shown although the default document is missing"
dismiss_box "$box" 'Application Error'
wait_exit
[ "$STATUS" -eq 1 ] || fail "exit status $STATUS, expected 1"
echo "PASS"
