#!/bin/bash
# window_test.sh ZARNEDIT DEFINITIONS_DIR
# Runs zarnedit in a virtual X server and checks how it ends:
#  - no ZARN.CFG: the two lines on standard output, no window, status 1;
#  - a definition cut short: the fatal-error lines, status 2;
#  - no display to open a window on: one line on standard error, status 1;
#  - a valid definition (with and without items): a window opens, Esc
#    typed into it with xdotool ends the program with status 0.
set -u
program=$1
definitions=$2

if ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
  echo "Xvfb or xdotool is not installed: skipped"
  exit 77
fi

# In sanitizer builds: the window system's libraries (D-Bus, Mesa) keep
# memory to the end of the process; the unit tests check the program's own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start:"
  cat "$work/xvfb.log"
  exit 1
fi
export DISPLAY=":$(head -n1 "$work/display")"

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

head -n 513 "$definitions/valid_noitems.cfg" >"$work/cut.cfg"
start cut "$work/cut.cfg"
finish cut
[ "$(status_of cut)" = 2 ] || fail "definition cut short: status $(status_of cut), want 2"
grep -q '^Error code -  62 $' "$work/cut/out" || fail "definition cut short: no error line: $(cat -A "$work/cut/out")"

mkdir -p "$work/nodisplay"
cp "$definitions/valid_noitems.cfg" "$work/nodisplay/ZARN.CFG"
(cd "$work/nodisplay" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 timeout 30 "$program" \
  >"$work/nodisplay/out" 2>"$work/nodisplay/err")
nodisplay=$?
[ "$nodisplay" = 1 ] || fail "no display: status $nodisplay, want 1"
grep -v '^ALSA lib' "$work/nodisplay/err" >"$work/nodisplay/err.lines"
if [ "$(wc -l <"$work/nodisplay/err.lines")" != 1 ] || ! grep -q '^zarnedit: cannot open a window: ' "$work/nodisplay/err.lines"; then
  fail "no display: standard error is not the one line: $(cat "$work/nodisplay/err")"
fi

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

if [ "$failures" -gt 0 ]; then
  exit 1
fi
echo "zarnedit under Xvfb: all cases passed"
