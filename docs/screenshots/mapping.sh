#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Maps a game nobody has mapped, as a player would, through the replay
# harness: the five saves of tests/data/unmapped played one after another
# into the game's one save file, QUEST.SAV, in a scratch home folder HOME,
# and after each the editor run on the keys of one line of mapping.keys.
# The first run starts as from the desktop, in the folder chooser. Each
# run's screenshots go to SHOTS; OPTIONs go to each run (--raw).
#   mapping.sh ZARNEDIT_REPLAY HOME SHOTS [OPTION...]
set -eu
replay=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") home=$2 shots=$3
shift 3
here=$(cd "$(dirname "$0")" && pwd)
saves=$here/../../tests/data/unmapped
game="$home/games/은하 모험"
mkdir -p "$game" "$shots"
cp "$saves/GALAXY.EXE" "$game/"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_STATE_HOME="$home/.local/state"
run=0
while IFS= read -r keys; do
  case $keys in '' | '#'*) continue ;; esac
  run=$((run + 1))
  cp "$saves/QUEST$run.SAV" "$game/QUEST.SAV"
  printf '%s\n' "$keys" >"$home/run$run.keys"
  if [ "$run" = 1 ]; then
    (cd "$home" && "$replay" --desktop --shots "$shots" "$@" "$home/run$run.keys" </dev/null)
  else
    (cd "$game" && "$replay" --shots "$shots" "$@" "$home/run$run.keys" </dev/null)
  fi
done <"$here/mapping.keys"
