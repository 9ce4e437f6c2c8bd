#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# under_xvfb.sh COMMAND [ARGS...]
# Runs COMMAND with DISPLAY set to a virtual X server of its own and exits
# with COMMAND's status; 77 (skipped) where Xvfb is not installed.
set -u
if ! command -v Xvfb >/dev/null; then
  echo "Xvfb is not installed: skipped"
  exit 77
fi
# The window system's libraries (D-Bus, Mesa) keep memory to the end of the
# process; in sanitizer builds the unit tests check the program's own.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
# Xvfb picks a free display itself and writes its number to fd 3.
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
"$@"
