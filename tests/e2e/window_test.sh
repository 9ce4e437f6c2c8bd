#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# window_test.sh ZARNEDIT DEFINITIONS_DIR, on an X display (under_xvfb.sh)
# Runs zarnedit and checks how it ends:
#  - no ZARN.CFG: the two lines on standard output, no window, status 1;
#  - a definition cut short: the fatal-error lines, status 2;
#  - no display to open a window on: one line on standard error, status 1;
#  - a valid definition (with and without items): a window opens, Esc
#    typed into it with xdotool ends the program with status 0.
set -u
program=$1
definitions=$2

if [ -z "${DISPLAY:-}" ]; then
  echo "no X display: run under under_xvfb.sh"
  exit 1
fi
source "$(dirname "$0")/../support/checks.sh"
need_tools xdotool

# start NAME DEFINITION: starts zarnedit in a fresh directory holding DEFINITION
# as ZARN.CFG (none when empty), its output in $work/NAME; finish NAME
# waits for it and keeps its exit status there.
start() {
  local dir="$work/$1"
  mkdir -p "$dir"
  [ -n "$2" ] && cp "$2" "$dir/ZARN.CFG"
  (cd "$dir" && exec timeout 30 "$program" >"$dir/out" 2>"$dir/err") &
  pid=$!
}
finish() {
  wait "$pid"
  echo $? >"$work/$1/status"
}
status_of() { cat "$work/$1/status"; }
# The visible zarnedit window, waiting up to 20 s while the program runs.
find_window() {
  for _ in $(seq 200); do
    xdotool search --onlyvisible --name '^zarnedit$' 2>/dev/null | head -n1 | grep . && return
    kill -0 "$pid" 2>/dev/null || return
    sleep 0.1
  done
}

start missing ""
finish missing
[ "$(status_of missing)" = 1 ] || fail "missing definition: status $(status_of missing), want 1"
printf 'Configuration file not found.\nYou must be run ZARN.EXE first.\n' >"$work/missing.want"
cmp -s "$work/missing/out" "$work/missing.want" || fail "missing definition: standard output differs: $(cat -A "$work/missing/out")"
# The beep sounds, or rings the terminal bell; nothing else is written.
[ -z "$(tr -d '\a' <"$work/missing/err")" ] || fail "missing definition: standard error: $(cat "$work/missing/err")"

head -n 513 "$definitions/valid_noitems.cfg" >"$work/cut.cfg"
start cut "$work/cut.cfg"
finish cut
[ "$(status_of cut)" = 2 ] || fail "definition cut short: status $(status_of cut), want 2"
grep -q '^Error code -  62 $' "$work/cut/out" || fail "definition cut short: no error line: $(cat -A "$work/cut/out")"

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
  window=$(find_window)
  if [ -z "$window" ]; then
    fail "$definition: no window appeared"
    kill "$pid" 2>/dev/null
  else
    timeout 20 xdotool windowfocus --sync "$window" key Escape || fail "$definition: xdotool could not type into the window"
  fi
  finish "$definition"
  [ "$(status_of "$definition")" = 0 ] || fail "$definition: status $(status_of "$definition") after Esc, want 0; stderr: $(cat "$work/$definition/err")"
done

end_checks "zarnedit under Xvfb: all cases passed"
