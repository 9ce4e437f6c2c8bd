#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# desktop_start.sh PREFIX_DIR, on an X display (under_xvfb.sh)
# Starts the command of the installed desktop entry as a menu does: from an
# empty home folder, with no terminal (standard input, output and error not
# a terminal) and no game. A window must open and stay open, and Esc typed
# into it must end the program with status 0.
set -u
usr=$1
source "$(dirname "$0")/../support/checks.sh"
need_tools xdotool

entry=$usr/share/applications/zarnedit.desktop
command=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ %[fFuUick]//g')
[ -n "$command" ] || fail "$entry has no Exec line"

home=$work/home
mkdir "$home"
# start_entry ARGS...: starts the entry's command with ARGS from the empty
# home folder as a menu does, and finds its window (none when it has none).
start_entry() {
  # shellcheck disable=SC2086
  (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/.config XDG_STATE_HOME=$home/.local/state PATH="$usr/bin:$PATH" \
    exec $command "$@" </dev/null >"$work/out" 2>&1) &
  pid=$!
  window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$pid" 2>/dev/null | head -n1)
  [ -n "$window" ] || kill "$pid" 2>/dev/null
}

start_entry
if [ -z "$window" ]; then
  fail "no window from '$command' started without a game: $(cat "$work/out")"
else
  sleep 1
  kill -0 "$pid" 2>/dev/null || fail "'$command' closed its window by itself: $(cat "$work/out")"
  timeout 20 xdotool windowfocus --sync "$window" key Escape || fail "xdotool could not type into the window"
fi
# A program that does not end on Esc is stopped after 20 s.
for _ in $(seq 200); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill "$pid" 2>/dev/null && fail "'$command' still ran 20 s after Esc"
wait "$pid"
status=$?
[ -z "$window" ] || [ "$status" -eq 0 ] || fail "Esc ended '$command' with status $status"

# "Open with" on a ZARN.CFG: %f is the file, and the game opens at once
# (the window is titled with the game, not with the chooser).
game="$home/my game"
mkdir -p "$game"
cp "$usr/share/zarnedit/examples/demo/"* "$game/"
mv "$game/ZARN.CFG" "$game/Zarn.cfg"
grep -q '^Exec=.* %f$' "$entry" || fail "the Exec line takes no file: $(grep '^Exec=' "$entry")"
start_entry "$game/Zarn.cfg"
if [ -z "$window" ]; then
  fail "no window for the file handed over: $(cat "$work/out")"
else
  sleep 1
  title=$(xdotool getwindowname "$window")
  [ "$title" = "달무리 성의 모험  -  세이브 편집 - zarnedit" ] || fail "the file handed over did not open its game: title '$title'"
  timeout 20 xdotool windowfocus --sync "$window" key Escape || fail "xdotool could not type into the window"
fi
wait "$pid"
end_checks "the desktop entry opens a window without a game, and a ZARN.CFG handed over"
