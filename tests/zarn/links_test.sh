#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# links_test.sh ZARN NM LIBRARY...
# The toolkit links the game model and no screen, display or font code: no
# symbol that one of the LIBRARIES (the screens, the display, the text
# library, the input libraries, the panels, the fonts) defines is in ZARN, and
# ZARN holds nothing of their namespaces. Symbols are compared by name, with
# the suffixes the optimiser adds to copies of a function (.lto_priv.0,
# .constprop.0, .cold) cut off, and without AddressSanitizer's indicators of
# globals (__odr_asan.NAME), which every instrumented module defines.
set -u
zarn=$1 nm=$2
shift 2
source "$(dirname "$0")/../support/checks.sh"

# The names an object or a library defines (or holds, with "all").
names() {
  local which=$1 file=$2
  if [ "$which" = defined ]; then
    "$nm" --defined-only -g "$file" | awk 'NF == 3 && $2 ~ /^[TDBRS]$/ { print $3 }'
  else
    "$nm" "$file" | awk 'NF == 3 { print $3 }'
  fi | sed 's/\..*//' | grep -v '^__odr_asan' | sort -u
}

names all "$zarn" >"$work/zarn"
[ -s "$work/zarn" ] || fail "$zarn: no symbols (stripped?)"
for library in "$@"; do
  names defined "$library" >"$work/library"
  [ -s "$work/library" ] || fail "$library: defines no symbols"
  while IFS= read -r symbol; do
    fail "$(basename "$zarn") holds $symbol from $(basename "$library")"
  done < <(comm -12 "$work/zarn" "$work/library" | c++filt)
done
while IFS= read -r symbol; do
  fail "$(basename "$zarn") holds $symbol"
done < <(c++filt <"$work/zarn" | grep -E '(^|[^[:alnum:]_:])(display|hantext|hinput|htget|widgets|fonts)::' | head -20)
end_checks "$(basename "$zarn") links none of $#"
