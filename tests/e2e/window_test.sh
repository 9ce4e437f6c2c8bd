#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# window_test.sh ZARNEDIT DEFINITIONS_DIR CLOSE_WINDOW, on an X display
# (under_xvfb.sh)
# Runs zarnedit and checks how it ends:
#  - no ZARN.CFG, started from a terminal: the two lines on standard output,
#    no window, status 1;
#  - a GAME folder without ZARN.CFG and a definition cut short, started
#    without a terminal (as from a desktop menu): the same lines on standard
#    output, and a window that shows them until a key, then status 1 and 2;
#    a GAME that is no game folder: its line shown in the window, status 64;
#  - no display to open a window on: one line on standard error, status 1;
#  - a valid definition (with and without items): a window opens, Esc
#    typed into it with xdotool ends the program with status 0;
#  - the window's title names the game, the save file and a change not yet
#    saved; the window has the program's icon; --scale 1 and --no-backup;
#  - the window's close request (WM_DELETE_WINDOW, sent by CLOSE_WINDOW)
#    with a value not saved asks first: Y saves, N leaves without saving,
#    Esc goes back to the list; with nothing changed it leaves at once;
#  - GAME on the command line, with blanks and Korean in its path;
#  - from the desktop with no game: the folder chooser opens in $HOME and
#    the chosen game is edited.
set -u
program=$1
definitions=$2
close_window=$3

if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: run under under_xvfb.sh"
  exit 1
fi
source "$(dirname "$0")/../support/checks.sh"
need_tools xdotool
# The settings and state of these runs stay in the scratch folder.
export XDG_CONFIG_HOME="$work/config" XDG_STATE_HOME="$work/state"

# start NAME DEFINITION [ARGS...]: starts zarnedit in a fresh directory
# holding DEFINITION as ZARN.CFG (none when empty), with ARGS, its output in
# $work/NAME; finish NAME waits for it and keeps its exit status there.
start() {
  local dir="$work/$1" definition=$2
  shift 2
  mkdir -p "$dir"
  [ -n "$definition" ] && cp "$definition" "$dir/ZARN.CFG"
  (cd "$dir" && exec timeout 30 "$program" "$@" >"$dir/out" 2>"$dir/err") &
  pid=$!
}
finish() {
  wait "$pid"
  echo $? >"$work/$1/status"
}
status_of() { cat "$work/$1/status"; }
# The visible window whose whole title is $1 (default: zarnedit), waiting up
# to 20 s while the program runs.
find_window() {
  local title=${1:-zarnedit}
  for _ in $(seq 200); do
    for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
      [ "$(xdotool getwindowname "$w" 2>/dev/null)" = "$title" ] && echo "$w" && return
    done
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}
# Types keys into the window $1.
keys() {
  local window=$1
  shift
  timeout 20 xdotool windowfocus --sync "$window" key --delay 60 "$@"
}

printf 'Configuration file not found.\nYou must be run ZARN.EXE first.\n' >"$work/missing.want"

# From a terminal: the text screen is the terminal, no window opens.
mkdir -p "$work/terminal"
(cd "$work/terminal" && timeout 30 script -qefc "$program" /dev/null >"$work/terminal/out" 2>"$work/terminal/err")
terminal=$?
[ "$terminal" = 1 ] || fail "missing definition in a terminal: status $terminal, want 1"
tr -d '\r\a' <"$work/terminal/out" | head -n2 | cmp -s - "$work/missing.want" ||
  fail "missing definition in a terminal: the terminal got: $(cat -A "$work/terminal/out")"
# Standard error, on the same terminal, names the folder and says what to do.
[ "$(tr -d '\r\a' <"$work/terminal/out" | sed -n 3p)" = "zarnedit: no ZARN.CFG in $work/terminal" ] &&
  tr -d '\r' <"$work/terminal/out" | sed -n 4p | grep -q "^zarnedit: make it there with 'zarn make SOURCE -o ZARN.CFG'" ||
  fail "missing definition in a terminal: standard error: $(cat -A "$work/terminal/out")"

# Without a terminal the window shows the text screen until a key.
start missing "" "$work/missing"
window=$(find_window)
if [ -z "$window" ]; then
  fail "missing definition without a terminal: no window showed the message"
  kill "$pid" 2>/dev/null
else
  sleep 0.3
  kill -0 "$pid" 2>/dev/null || fail "missing definition without a terminal: ended before a key"
  keys "$window" space || fail "missing definition: xdotool could not type into the window"
fi
finish missing
[ "$(status_of missing)" = 1 ] || fail "missing definition: status $(status_of missing), want 1"
cmp -s "$work/missing/out" "$work/missing.want" || fail "missing definition: standard output differs: $(cat -A "$work/missing/out")"
# The beep sounds, or rings the terminal bell; standard error names the folder.
[ "$(tr -d '\a' <"$work/missing/err" | head -n1)" = "zarnedit: no ZARN.CFG in $work/missing" ] ||
  fail "missing definition: standard error: $(cat "$work/missing/err")"
# ...and what to do.
[ "$(sed -n 2p "$work/missing/err")" = "zarnedit: make it there with 'zarn make SOURCE -o ZARN.CFG', give zarnedit the game's folder, or start zarnedit from the desktop menu to choose one" ] ||
  fail "missing definition: standard error does not say what to do: $(cat "$work/missing/err")"

head -n 513 "$definitions/valid_noitems.cfg" >"$work/cut.cfg"
start cut "$work/cut.cfg"
window=$(find_window)
if [ -z "$window" ]; then
  fail "definition cut short: no window showed the error"
  kill "$pid" 2>/dev/null
else
  keys "$window" Escape || fail "definition cut short: xdotool could not type into the window"
fi
finish cut
[ "$(status_of cut)" = 2 ] || fail "definition cut short: status $(status_of cut), want 2"
grep -q '^Error code -  62 $' "$work/cut/out" || fail "definition cut short: no error line: $(cat -A "$work/cut/out")"

# A GAME that is no game folder, without a terminal: the one line is shown
# in the window too, and the status stays 64.
start notgame "" "$work/no such folder"
window=$(find_window)
if [ -z "$window" ]; then
  fail "no game folder without a terminal: no window showed the error"
  kill "$pid" 2>/dev/null
else
  keys "$window" Escape || fail "no game folder: xdotool could not type into the window"
fi
finish notgame
[ "$(status_of notgame)" = 64 ] || fail "no game folder: status $(status_of notgame), want 64"
[ "$(cat "$work/notgame/err")" = "zarnedit: $work/no such folder: No such file or directory" ] ||
  fail "no game folder: standard error: $(cat "$work/notgame/err")"

# No display: with the X driver asked for by name, and with nothing set at
# all (SDL would otherwise fall back to a driver that shows nothing).
for how in x11 none; do
  mkdir -p "$work/nodisplay-$how"
  cp "$definitions/valid_noitems.cfg" "$work/nodisplay-$how/ZARN.CFG"
  if [ "$how" = x11 ]; then driver=(SDL_VIDEODRIVER=x11); else driver=(-u SDL_VIDEODRIVER); fi
  (cd "$work/nodisplay-$how" && env -u DISPLAY -u WAYLAND_DISPLAY "${driver[@]}" timeout 30 "$program" \
    >"$work/nodisplay-$how/out" 2>"$work/nodisplay-$how/err")
  nodisplay=$?
  [ "$nodisplay" = 1 ] || fail "no display ($how): status $nodisplay, want 1"
  grep -v '^ALSA lib' "$work/nodisplay-$how/err" >"$work/nodisplay-$how/err.lines"
  if [ "$(wc -l <"$work/nodisplay-$how/err.lines")" != 1 ] ||
    ! grep -q '^zarnedit: cannot open a window: ' "$work/nodisplay-$how/err.lines"; then
    fail "no display ($how): standard error is not the one line: $(cat "$work/nodisplay-$how/err")"
  fi
done

for definition in valid_noitems valid_items; do
  start "$definition" "$definitions/$definition.cfg"
  window=$(find_window "TEST GAME - zarnedit")
  if [ -z "$window" ]; then
    fail "$definition: no window appeared"
    kill "$pid" 2>/dev/null
  else
    timeout 20 xdotool windowfocus --sync "$window" key Escape || fail "$definition: xdotool could not type into the window"
  fi
  finish "$definition"
  [ "$(status_of "$definition")" = 0 ] || fail "$definition: status $(status_of "$definition") after Esc, want 0; stderr: $(cat "$work/$definition/err")"
done

# The title through a session: the game, then the save file, marked while a
# value is changed and not saved; and the icon.
mkdir -p "$work/title"
cp "$definitions/valid_noitems.cfg" "$work/title/ZARN.CFG"
head -c 64 /dev/zero >"$work/title/SAVE1.DAT"
start title "" --scale 1 --no-backup
window=$(find_window "TEST GAME - zarnedit")
if [ -z "$window" ]; then
  fail "title: no window titled 'TEST GAME - zarnedit'"
  kill "$pid" 2>/dev/null
else
  xdotool getwindowgeometry "$window" | grep -q 'Geometry: 640x480' ||
    fail "title: --scale 1 did not give a 640 x 480 window: $(xdotool getwindowgeometry "$window")"
  if command -v xprop >/dev/null; then
    xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (64 x 64)' || fail "title: the window has no 64 x 64 icon"
  fi
  # Slot 1, the first entry (Gold, 0..65535): 7, Enter; then S.
  keys "$window" Return
  [ -n "$(find_window "TEST GAME - SAVE1.DAT - zarnedit")" ] || fail "title: no save file in the title"
  keys "$window" Return BackSpace 7 Return
  [ -n "$(find_window "*TEST GAME - SAVE1.DAT - zarnedit")" ] || fail "title: no mark after a change"
  keys "$window" s
  [ -n "$(find_window "TEST GAME - SAVE1.DAT - zarnedit")" ] || fail "title: the mark stayed after saving"
  keys "$window" Escape
fi
finish title
[ "$(status_of title)" = 0 ] || fail "title: status $(status_of title); stderr: $(cat "$work/title/err")"
[ "$(od -An -tu1 -j3 -N1 "$work/title/SAVE1.DAT" | tr -d ' ')" = 7 ] || fail "title: the value 7 was not saved"
[ ! -e "$work/title/SAVE1.DAT.bak" ] || fail "title: --no-backup, yet SAVE1.DAT.bak was made"

# The close request with a change not saved: the question (the title stays
# while it shows, and the program runs on), then Y, N, or Esc back to the
# list and a second close after S. The first entry (Gold) becomes 7.
for answer in y n back unchanged; do
  mkdir -p "$work/close-$answer"
  cp "$definitions/valid_noitems.cfg" "$work/close-$answer/ZARN.CFG"
  head -c 64 /dev/zero >"$work/close-$answer/SAVE1.DAT"
  start "close-$answer" "" --scale 1
  window=$(find_window "TEST GAME - zarnedit")
  if [ -z "$window" ]; then
    fail "close ($answer): no window appeared"
    kill "$pid" 2>/dev/null
    finish "close-$answer"
    continue
  fi
  keys "$window" Return
  [ "$answer" = unchanged ] || keys "$window" Return BackSpace 7 Return
  "$close_window" "$window" || fail "close ($answer): the close request could not be sent"
  sleep 0.5
  if [ "$answer" = unchanged ]; then
    :
  elif ! kill -0 "$pid" 2>/dev/null; then
    fail "close ($answer): the program ended without asking"
  else
    case $answer in
      y) keys "$window" y ;;
      n) keys "$window" n ;;
      back)
        keys "$window" Escape
        sleep 0.3
        kill -0 "$pid" 2>/dev/null || fail "close (Esc): Esc on the question ended the program"
        keys "$window" s
        [ -n "$(find_window "TEST GAME - SAVE1.DAT - zarnedit")" ] || fail "close (Esc): S did not save"
        "$close_window" "$window" || fail "close (Esc): the second close request could not be sent"
        ;;
    esac
  fi
  finish "close-$answer"
  [ "$(status_of "close-$answer")" = 0 ] ||
    fail "close ($answer): status $(status_of "close-$answer"); stderr: $(cat "$work/close-$answer/err")"
  want=7
  [ "$answer" = n ] || [ "$answer" = unchanged ] && want=0
  got=$(od -An -tu1 -j3 -N1 "$work/close-$answer/SAVE1.DAT" | tr -d ' ')
  [ "$got" = "$want" ] || fail "close ($answer): the save file holds $got, want $want"
done

# Settings: the scale of a run is kept for the next, which starts at it;
# Alt+Enter's full screen is kept too, and the command line wins.
mkdir -p "$work/settings"
cp "$definitions/valid_noitems.cfg" "$work/settings/ZARN.CFG"
for run in first second third; do
  case $run in
    first) start settings "" --scale 1 ;;
    *) start settings "" ;;
  esac
  window=$(find_window "TEST GAME - zarnedit")
  if [ -z "$window" ]; then
    fail "settings ($run): no window appeared"
    kill "$pid" 2>/dev/null
  else
    if [ "$run" = second ]; then
      xdotool getwindowgeometry "$window" | grep -q 'Geometry: 640x480' ||
        fail "settings: the kept scale 1 did not give a 640 x 480 window: $(xdotool getwindowgeometry "$window")"
      keys "$window" alt+Return
      sleep 0.3
    fi
    keys "$window" Escape
  fi
  finish settings
  [ "$(status_of settings)" = 0 ] || fail "settings ($run): status $(status_of settings)"
  case $run in
    first) want="scale=1" ;;
    *) want=$'scale=1\nfullscreen=yes' ;;
  esac
  [ "$(cat "$work/config/zarnedit/settings" 2>/dev/null)" = "$want" ] ||
    fail "settings ($run): the file holds '$(cat "$work/config/zarnedit/settings" 2>/dev/null)', want '$want'"
done
# A corrupt settings file is set aside with a note, and the run goes on.
echo "scale=huge" >"$work/config/zarnedit/settings"
start settings "" --scale 1
window=$(find_window "TEST GAME - zarnedit")
[ -n "$window" ] && keys "$window" Escape
finish settings
[ "$(status_of settings)" = 0 ] || fail "corrupt settings: status $(status_of settings)"
grep -q "settings: line 1 is not a setting this program knows; the file is set aside" "$work/settings/err" ||
  fail "corrupt settings: standard error: $(cat "$work/settings/err")"
[ "$(cat "$work/config/zarnedit/settings.corrupt")" = "scale=huge" ] || fail "corrupt settings: not set aside"

# GAME on the command line: a path with blanks and Korean, from elsewhere.
game="$work/my games/달무리"
mkdir -p "$game"
cp "$definitions/valid_noitems.cfg" "$game/ZARN.CFG"
start elsewhere "" "$game"
window=$(find_window "TEST GAME - zarnedit")
if [ -z "$window" ]; then
  fail "GAME argument: no window for the game in '$game'; stderr: $(cat "$work/elsewhere/err")"
  kill "$pid" 2>/dev/null
else
  keys "$window" Escape
fi
finish elsewhere
[ "$(status_of elsewhere)" = 0 ] || fail "GAME argument: status $(status_of elsewhere)"

# From the desktop with no game: the chooser starts in $HOME, which holds
# the folders "a game" (with the game) and "other"; Enter goes in, Enter on
# ZARN.CFG opens it.
home="$work/home"
mkdir -p "$home/a game" "$home/other" "$home/.hidden" "$work/nogame"
cp "$definitions/valid_noitems.cfg" "$home/a game/ZARN.CFG"
(cd "$work/nogame" && exec env HOME="$home" XDG_STATE_HOME="$home/.local/state" timeout 30 "$program" >"$work/nogame/out" 2>"$work/nogame/err") &
pid=$!
window=$(find_window "게임 폴더 선택 - zarnedit")
if [ -z "$window" ]; then
  fail "chooser: no window titled '게임 폴더 선택 - zarnedit'; stderr: $(cat "$work/nogame/err")"
  kill "$pid" 2>/dev/null
else
  keys "$window" Return Return
  [ -n "$(find_window "TEST GAME - zarnedit")" ] || fail "chooser: the chosen game did not open"
  keys "$window" Escape
fi
wait "$pid"
chooser=$?
[ "$chooser" = 0 ] || fail "chooser: status $chooser; stderr: $(cat "$work/nogame/err")"

end_checks "zarnedit under Xvfb: all cases passed"
