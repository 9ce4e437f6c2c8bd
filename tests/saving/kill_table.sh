#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The kill table: zarn set killed with SIGKILL at each write, flush, rename,
# link and removal it makes while it saves (strace's fault injection, one
# call at a time), on both paths: a new version renamed over the file (its
# backup the old file under a second name: NAME.bak, or the next numbered
# copy where NAME.bak is there already), and the file written in place (it
# has a second hard link; its backup a copy). Right after the kill the file
# may be part old, part new only on the in-place path, where its undo
# journal lies beside it; after the next start of zarn the file is exactly
# old or exactly new, each backup holds what it held or the old file, no
# backup name is the file itself, and nothing the save made is left. Prints
# the figures of each path.
# Usage: kill_table.sh ZARN
source "$(dirname "$0")/../support/checks.sh"
need_tools strace cmp
zarn=$1
game=$work/game

mkdir "$game"
cat >"$work/game.zarn" <<'SOURCE'
title: Kill
save: A.SAV
entry: near | 1    | 255 | 0
entry: far  | 6000 | 255 | 0
SOURCE
"$zarn" make "$work/game.zarn" -o "$game/ZARN.CFG" || exit 1
head -c 8192 /dev/urandom >"$work/old"
cp "$work/old" "$work/new"
printf '\x07' | dd of="$work/new" bs=1 seek=0 conv=notrunc status=none
printf '\x09' | dd of="$work/new" bs=1 seek=5999 conv=notrunc status=none

state() {
  if cmp -s "$1" "$work/old"; then echo old
  elif cmp -s "$1" "$work/new"; then echo new
  else echo mixed; fi
}

calls="pwrite64,write,fsync,fdatasync,ftruncate,fallocate,copy_file_range,linkat,rename,renameat,renameat2,unlink,unlinkat"
head -c 100 /dev/urandom >"$work/original"
for path in renamed numbered inplace; do
  kills=0 old=0 new=0 mixedBefore=0 replayed=0 separated=0
  for call in ${calls//,/ }; do
    for ((n = 1; ; n++)); do
      rm -rf "$game"/.zarn-* "$game"/A.SAV* "$game/LINK"
      cp "$work/old" "$game/A.SAV"
      [ "$path" = inplace ] && ln "$game/A.SAV" "$game/LINK"
      [ "$path" = numbered ] && cp "$work/original" "$game/A.SAV.bak"
      # In a subshell, so that the shell does not report the kill.
      (strace -o /dev/null -e trace="$call" -e inject="$call":signal=KILL:when="$n" \
        "$zarn" set "$game" 1 near=7 far=9 >/dev/null 2>"$work/err") 2>/dev/null
      status=$?
      [ "$status" -eq 0 ] && break   # the save made fewer such calls
      kills=$((kills + 1))
      before=$(state "$game/A.SAV")
      [ "$before" = mixed ] && mixedBefore=$((mixedBefore + 1))
      [ "$before" = mixed ] && [ "$path" = renamed ] && fail "$path, $call #$n: mixed right after the kill"
      # The next start: zarn dump loads the game and recovers first.
      "$zarn" dump "$game" 1 >/dev/null 2>"$work/next" || fail "$path, $call #$n: the next start failed"
      grep -q 'undo journal put the file back' "$work/next" && replayed=$((replayed + 1))
      grep -q 'a backup name that a save cut short had left' "$work/next" && separated=$((separated + 1))
      after=$(state "$game/A.SAV")
      case $after in
        old) old=$((old + 1)) ;;
        new) new=$((new + 1)) ;;
        *) fail "$path, $call #$n: the file is $after after the next start" ;;
      esac
      original=$work/old
      [ "$path" = numbered ] && original=$work/original
      if [ -e "$game/A.SAV.bak" ] && ! cmp -s "$game/A.SAV.bak" "$original"; then
        fail "$path, $call #$n: A.SAV.bak is not what it was"
      fi
      if [ -e "$game/A.SAV.~1~" ] && ! cmp -s "$game/A.SAV.~1~" "$work/old"; then
        fail "$path, $call #$n: A.SAV.~1~ is not the old file"
      fi
      for backup in "$game"/A.SAV.bak "$game"/A.SAV.~*~; do
        [ "$backup" -ef "$game/A.SAV" ] && fail "$path, $call #$n: ${backup##*/} is A.SAV itself"
      done
      links=$(stat -c %h "$game/A.SAV")
      [ "$path" != inplace ] && [ "$links" != 1 ] && fail "$path, $call #$n: A.SAV has $links names"
      if [ "$path" = inplace ] && ! cmp -s "$game/LINK" "$game/A.SAV"; then
        fail "$path, $call #$n: the other link no longer sees the file"
      fi
      left=$(cd "$game" && ls -A | grep '^\.zarn-')
      [ -n "$left" ] && fail "$path, $call #$n: left after the next start: $left"
    done
  done
  echo "$path: $kills kills, $old old and $new new after the next start, $mixedBefore part new before it" \
    "($replayed put back from the journal, $separated with a backup name on the file itself made a copy)"
  [ "$kills" -ge 10 ] || fail "$path: only $kills kills landed"
done
end_checks "every kill left the old file or the new one"
