#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# licence_test.sh SOURCE_DIR
# Checks that the licence facts written in several places agree: LICENSE is
# the GPL version 2; the Debian copyright file names every font file and
# gives the fonts the holders and the Unifont version that fonts/NOTICE
# gives (and that version is the installed unifont's, which the font test
# regenerates from); the program's holder is the same in the copyright file
# and in the --version text.
set -u
source_dir=$1
source "$source_dir/tests/support/checks.sh"
notice="$source_dir/fonts/NOTICE"
copyright="$source_dir/packaging/copyright"
version_text="$source_dir/core/version.h.in"

head -n 2 "$source_dir/LICENSE" | grep -q 'GNU GENERAL PUBLIC LICENSE' &&
  sed -n 2p "$source_dir/LICENSE" | grep -q 'Version 2, June 1991' &&
  grep -q 'END OF TERMS AND CONDITIONS' "$source_dir/LICENSE" ||
  fail "LICENSE is not the full text of the GNU GPL version 2"

# stanza FILES_VALUE: the paragraph of the copyright file whose Files field
# is FILES_VALUE.
stanza() { awk -v want="Files: $1" '$0 == want { on = 1 } on && $0 == "" { exit } on { print }' "$copyright"; }
# holders: the lines of a Copyright field (first and continuation lines),
# without the field name and the indentation.
holders() { awk '/^ *Copyright:/ { on = 1; sub(/^ *Copyright: */, ""); print; next }
                 on && /^ *[A-Z][a-z-]*:/ { exit }
                 on { sub(/^ */, ""); print }'; }

program=$(stanza '*')
[ -n "$program" ] || fail "packaging/copyright has no 'Files: *' paragraph"
echo "$program" | grep -qx 'License: GPL-2+' || fail "the program's licence in packaging/copyright is not GPL-2+"
holder=$(echo "$program" | holders | sed 's/^[0-9-]* *//')
grep -q "Copyright (C) [0-9-]* $holder\." "$version_text" ||
  fail "--version text does not name the holder '$holder' of packaging/copyright"

fonts_line=$(grep -E '^Files: .*\.fnt' "$copyright")
for font in "$source_dir"/fonts/*.fnt; do
  name="fonts/$(basename "$font")"
  echo "$fonts_line" | grep -qw -- "$name" || fail "$name is not named by a Files field of packaging/copyright"
done
font_stanza=$(stanza "${fonts_line#Files: }")
if [ "$(echo "$font_stanza" | holders)" != "$(holders <"$notice")" ]; then
  fail "the font holders differ between fonts/NOTICE and packaging/copyright"
fi
echo "$font_stanza" | grep -qx 'License: GPL-2+' || fail "the fonts' licence in packaging/copyright is not GPL-2+"

# The version after the first "GNU Unifont", wherever the lines break.
unifont=$(tr '\n' ' ' <"$notice" | grep -o 'GNU Unifont *[0-9][0-9.]*[0-9]' | head -n 1 | grep -o '[0-9][0-9.]*$')
[ -n "$unifont" ] || fail "no Unifont version in fonts/NOTICE"
tr '\n' ' ' <"$copyright" | grep -q "GNU Unifont $unifont" ||
  fail "packaging/copyright does not name Unifont $unifont as fonts/NOTICE does"
if installed=$(dpkg-query -W -f='${Version}' unifont 2>/dev/null) && [ -n "$installed" ]; then
  upstream=${installed#*:}
  upstream=${upstream%-*}
  [ "$upstream" = "$unifont" ] || fail "fonts/NOTICE names Unifont $unifont, the installed unifont is $upstream"
fi

end_checks "licence facts agree"
