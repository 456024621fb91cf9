# Helpers for driving the real quendral program in a private Xvfb display with xdotool.
# Usage: source this file with QUENDRAL (the program), SOURCE_DIR (the repository) and
# ARTEFACTS (where screenshots go) set. Everything started here is stopped on exit.
set -euo pipefail

# Places inside the main window, in pixels from its top-left corner (the window has no frame in
# a display without a window manager). The menu bar is 18 pixels high with the program's font.
readonly MENU_SOUBOR=(27 8) ITEM_KONEC=(49 28)
readonly MENU_NAPOVEDA=(86 8) ITEM_O_PROGRAMU=(114 28)
readonly PATH_FIELD=(92 76) LOAD_BUTTON=(108 110) PANE=(400 300)
readonly ABOUT_OK=(150 144)
# The first line of a message box's text, right of its icon.
readonly BOX_TEXT=(100 17)

# Without the tools that drive the program there is nothing to run: the test is skipped, not
# failed (ctest's SKIP_RETURN_CODE 77). tools/install-deps installs them.
for tool in Xvfb xdotool xclip import; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done

WORKDIR=$(mktemp -d)
XVFB_PID=
QUENDRAL_PID=
STATUS=

fail() {
  echo "FAIL: $*" >&2
  [ -f "$WORKDIR/quendral.log" ] && sed 's/^/quendral: /' "$WORKDIR/quendral.log" >&2
  exit 1
}

cleanup() {
  if [ -n "$QUENDRAL_PID" ] && kill -0 "$QUENDRAL_PID" 2>/dev/null; then
    kill "$QUENDRAL_PID" 2>/dev/null || true
    wait "$QUENDRAL_PID" 2>/dev/null || true
  fi
  if [ -n "$XVFB_PID" ]; then
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$WORKDIR"
}
trap cleanup EXIT

# Starts Xvfb on a display number drawn at random from a wide range, tried until one starts.
# Numbers handed out lowest first (-displayfd) let two tests that run side by side meet on one
# number: an Xvfb that is ending removes the socket of the new one that just took its number.
start_display() {
  local display
  for _ in $(seq 1 20); do
    display=$((1000 + RANDOM % 30000))
    [ -e "/tmp/.X$display-lock" ] && continue
    Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    XVFB_PID=$!
    # Ready when a client gets through (a socket file alone may be left from an ended server);
    # -noreset keeps that client's leaving from resetting the server as the program connects.
    local ready=0
    for _ in $(seq 1 200); do
      kill -0 "$XVFB_PID" 2>/dev/null || break
      if DISPLAY=":$display" xdotool getdisplaygeometry >/dev/null 2>&1; then
        ready=1
        break
      fi
      sleep 0.05
    done
    if [ "$ready" = 1 ] && kill -0 "$XVFB_PID" 2>/dev/null; then
      export DISPLAY=":$display"
      export QT_QPA_PLATFORM=xcb
      mkdir -p "$ARTEFACTS"
      return
    fi
    kill "$XVFB_PID" 2>/dev/null || true
    wait "$XVFB_PID" 2>/dev/null || true
  done
  fail "Xvfb did not start"
}

# Puts `file` where the program looks for its default document.
provide_default_document() {
  cp "$1" "$WORKDIR/C:\\Olvo\\nevnorene1.xml"
}

start_quendral() {
  (cd "$WORKDIR" && exec "$QUENDRAL") >"$WORKDIR/quendral.log" 2>&1 &
  QUENDRAL_PID=$!
}

# Prints the ids of the visible windows titled exactly `title` (xdotool matches titles without
# regard to case, and the main window "Quendral" must not pass for the error box "quendral").
find_windows() {
  local id
  for id in $(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null); do
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = "$1" ] && echo "$id"
  done
  return 0
}

# Whether a visible window titled exactly `title` exists now.
window_shown() {
  [ -n "$(find_windows "$1")" ]
}

# Prints the id of the visible window titled exactly `title`, waiting up to 30 s.
wait_window() {
  wait_until 30 window_shown "$1" || fail "no window \"$1\""
  find_windows "$1" | head -n1
}

# Waits up to `seconds` for `command...` to succeed.
wait_until() {
  local seconds=$1
  shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.1
  done
}

window_gone() {
  ! window_shown "$1"
}

click() { # window x y
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

# Clicks a menu and then its item, until `done_check...` holds (a menu opened by the first click
# may still be mapping when the second one comes, so the pair is repeated when needed).
choose_menu_item() { # window menu-x menu-y item-x item-y done-check...
  local window=$1 mx=$2 my=$3 ix=$4 iy=$5
  shift 5
  for _ in 1 2 3 4 5; do
    click "$window" "$mx" "$my"
    sleep 0.3
    click "$window" "$ix" "$iy"
    wait_until 5 "$@" && return 0
    xdotool key Escape Escape 2>/dev/null || true
  done
  fail "menu item did not work"
}

clear_clipboard() {
  printf '' | xclip -i -selection clipboard >/dev/null 2>&1
}

clipboard() {
  timeout 10 xclip -o -selection clipboard 2>/dev/null || true
}

# Whether the clipboard holds some text now (asked anew at each call, so it can be polled).
clipboard_filled() {
  [ -n "$(clipboard)" ]
}

# Copies the whole text of the control at a place in a window out through the clipboard.
copy_text() { # window x y what
  clear_clipboard
  click "$1" "$2" "$3"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  wait_until 10 clipboard_filled || fail "$4 text did not reach the clipboard"
  clipboard
}

# The Debug pane's text; a message box's text (it is selectable).
copy_pane() { copy_text "$1" "${PANE[@]}" pane; }
copy_box_text() { copy_text "$1" "${BOX_TEXT[@]}" box; }

dismiss_box() { # window
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key --clearmodifiers Return
  wait_until 10 window_gone "$2" || fail "box \"$2\" did not close"
}

screenshot() { # file
  import -window root "$ARTEFACTS/$1"
}

# Waits up to 30 s for the program to end and puts its exit status into STATUS.
wait_exit() {
  wait_until 30 bash -c "! kill -0 $QUENDRAL_PID 2>/dev/null" || fail "quendral did not end"
  STATUS=0
  wait "$QUENDRAL_PID" || STATUS=$?
  QUENDRAL_PID=
}

# Starts quendral-view (VIEW) on `file` with its benchmark trace on and settings of its own, and
# waits until the drawing is painted; prints nothing.
start_view() { # file
  (cd "$WORKDIR" && QUENDRAL_VIEW_TRACE=1 XDG_CONFIG_HOME="$WORKDIR" exec "$VIEW" "$1") \
    >"$WORKDIR/quendral.log" 2>&1 &
  QUENDRAL_PID=$!
  wait_until 60 grep -q "first drawing painted" "$WORKDIR/quendral.log" ||
    fail "no drawing was painted"
}

# Gives the keyboard to a window (there is no window manager to do it).
focus_window() { # window
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  sleep 0.2
}

# A picture of one window (kept among the artefacts).
window_shot() { # window file
  import -window "$1" "$ARTEFACTS/$2"
}

# How many pixels differ between two pictures among the artefacts.
pixels_differing() { # file file
  compare -metric AE "$ARTEFACTS/$1" "$ARTEFACTS/$2" null: 2>&1 | cut -d' ' -f1 || true
}
