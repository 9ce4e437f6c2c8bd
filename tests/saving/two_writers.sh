#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Two writers on one save file, many times over: two zarn set at once, each
# changing its own entry (a 1 KiB and a 20 MiB save, and a save written in
# place), then the editor saving an edit while zarn set changes another
# entry. No change a writer reported as saved may be lost: two zarn set take
# turns under the file's lock and both changes stay; the editor, whose
# values were read before zarn set saved, finds the file changed and asks
# (answered N here) instead of writing the old value back. Prints the figures.
# Usage: two_writers.sh ZARN ZARNEDIT-REPLAY
source "$(dirname "$0")/../support/checks.sh"
need_tools od
zarn=$(realpath "$1")
replay=$(realpath "$2")
game=$work/game
mkdir "$game"
cat >"$work/game.zarn" <<'SOURCE'
title: Race
save: A.SAV
entry: first  | 1   | 255 | 0
entry: second | 700 | 255 | 0
SOURCE
"$zarn" make "$work/game.zarn" -o "$game/ZARN.CFG" || exit 1

byte() { od -An -tu1 -j "$(($2 - 1))" -N1 "$1" | tr -d ' '; }

# pairs COUNT SIZE LAYOUT: COUNT pairs of zarn set at once.
pairs() {
  local count=$1 size=$2 layout=$3 lost=0 refused=0 k
  for ((k = 1; k <= count; k++)); do
    rm -f "$game"/A.SAV* "$game/LINK"
    head -c "$size" /dev/zero >"$game/A.SAV"
    [ "$layout" = "in place" ] && ln "$game/A.SAV" "$game/LINK"
    local value=$((k % 200 + 1))
    "$zarn" set --no-backup "$game" 1 first=$value >"$work/out1" 2>"$work/err1" &
    "$zarn" set --no-backup "$game" 1 second=$value >"$work/out2" 2>"$work/err2" &
    wait
    grep -q '^# saved' "$work/out1" && [ "$(byte "$game/A.SAV" 1)" != "$value" ] && lost=$((lost + 1))
    grep -q '^# saved' "$work/out2" && [ "$(byte "$game/A.SAV" 700)" != "$value" ] && lost=$((lost + 1))
    local out
    for out in 1 2; do
      if ! grep -q '^# saved' "$work/out$out"; then
        refused=$((refused + 1))
        echo "refused: $(cat "$work/err$out")"
      fi
    done
  done
  echo "two zarn set, $layout, $size bytes: $count pairs, $lost changes lost, $refused refused"
  [ "$lost" -eq 0 ] || fail "$layout, $size bytes: $lost changes reported as saved were lost"
  [ "$refused" -eq 0 ] || fail "$layout, $size bytes: $refused saves refused (a wait for the lock ran out)"
}

pairs 200 1024 renamed
pairs 40 $((20 << 20)) renamed
pairs 100 1024 "in place"

# The editor and zarn set: the editor sets the first entry to 7 and saves;
# zarn set changes the second meanwhile. The screenshots between the reading
# and S hold the editor there for a while.
printf '%s' 'Enter Enter Backspace Backspace Backspace "7" Enter' \
  ' shot:1 shot:2 shot:3 shot:4 shot:5 shot:6 shot:7 shot:8 "S" "n" Esc' >"$work/script"
lost=0 asked=0 both=0
for ((k = 1; k <= 60; k++)); do
  rm -f "$game"/A.SAV*
  head -c 1024 /dev/zero >"$game/A.SAV"
  (cd "$work" && "$replay" --shots "$work" script "$game" >/dev/null 2>"$work/err1") &
  editor=$!
  sleep "$(printf '0.%03d' $((k * 3)))"   # 0 to 0.18 s: before, while and after the editor reads and saves
  "$zarn" set --no-backup "$game" 1 second=9 >"$work/out2" 2>"$work/err2"
  wait "$editor" || fail "run $k: the editor ended with $?"
  saved=$(grep -c '^# saved' "$work/out2")
  [ "$saved" -eq 1 ] && [ "$(byte "$game/A.SAV" 700)" != 9 ] && lost=$((lost + 1))
  [ "$(byte "$game/A.SAV" 1)" = 7 ] && [ "$(byte "$game/A.SAV" 700)" = 9 ] && both=$((both + 1))
  [ "$saved" -eq 1 ] && [ "$(byte "$game/A.SAV" 1)" = 0 ] && asked=$((asked + 1))
done
echo "the editor and zarn set: 60 runs, $lost changes lost, $both with both changes, $asked where the editor found the file changed"
[ "$lost" -eq 0 ] || fail "the editor wrote over $lost changes of zarn set"
end_checks "no change reported as saved was lost"
