#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Writes the seed corpus of the definition fuzzer into corpus/ from the two
# valid test definitions: the valid files, each section cut short, other
# line ends, extreme and malformed numbers, END variants, garbage.
# Layout of a definition: lines 1-4 header, 5-14 save names, 15-414 entries
# (name, position, maximum, kind), 415-514 help, 515-2050 items (name, code,
# four description lines) when an entry has kind 3.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../data/definitions"
out="$here/corpus"
rm -rf "$out"
mkdir -p "$out"
noitems="$data/valid_noitems.cfg"
items="$data/valid_items.cfg"

cp "$noitems" "$out/valid_noitems"
cp "$items" "$out/valid_items"

# Cut after a number of lines.
cut() { head -n "$2" "$1" >"$out/$3"; }
cut "$noitems" 3 cut_header
cut "$noitems" 9 cut_save_names
cut "$noitems" 216 cut_entry_record
cut "$noitems" 300 cut_entries
cut "$noitems" 450 cut_help
cut "$noitems" 513 cut_last_help_line
cut "$items" 1000 cut_items
cut "$items" 2047 cut_item_record
head -c -2 "$items" >"$out/no_final_line_end"
head -c -1 "$items" >"$out/no_final_lf"
: >"$out/empty"

# Other line ends.
sed 's/\r$//' "$noitems" >"$out/lf_only_noitems"
sed 's/\r$//' "$items" >"$out/lf_only_items"
tr -d '\n' <"$noitems" >"$out/cr_only"

# replace FILE LINE TEXT NAME: FILE with line LINE replaced by TEXT (CR added).
replace() {
  awk -v n="$2" -v t="$3" 'NR == n { print t "\r"; next } { print }' "$1" >"$out/$4"
}
# Entry 1 has its position on line 16, maximum on 17, kind on 18.
replace "$noitems" 16 "2147483647" pos_max32
replace "$noitems" 16 "-2147483648" pos_min32
replace "$noitems" 16 "2147483648" pos_over32
replace "$noitems" 16 "-2147483649" pos_under32
replace "$noitems" 16 "99999999999999999999999999" pos_huge
replace "$noitems" 16 "" pos_empty_line
replace "$noitems" 16 "  +4  " pos_blanks_sign
replace "$noitems" 16 "-0" pos_minus_zero
replace "$noitems" 16 "4x" pos_not_a_number
replace "$noitems" 16 "-" pos_lone_sign
# Entry 1's three numbers on one line, replacing lines 16-18.
one_line() {
  awk -v t="$1" 'NR == 16 { print t "\r"; next } NR == 17 || NR == 18 { next } { print }' "$noitems" >"$out/$2"
}
one_line "4,65535,0" numbers_on_one_line
one_line "4 , 65535 0" numbers_blanks_and_commas
one_line "4,65535," numbers_trailing_comma
replace "$noitems" 18 "32768" kind_over16
replace "$noitems" 18 "-32768" kind_min16
replace "$noitems" 18 "3" kind_item_without_items
replace "$items" 516 "32767" item_code_max16
replace "$items" 516 "-32769" item_code_under16
replace "$noitems" 420 "end of help" help_end_lower
replace "$noitems" 415 "END" help_end_first
replace "$noitems" 15 "" entry_name_empty_first

# Bytes that are no definition at all.
printf '\x00\xff\r\n\x80\x81,,,\r\r\n\n-\r\n' >"$out/garbage"
head -c 3000 "$items" | tr 'A-Za-z' '\200-\251' >"$out/high_bytes"
