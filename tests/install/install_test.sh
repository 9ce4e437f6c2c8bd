#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# install_test.sh BUILD_DIR SOURCE_DIR VERSION
# Installs the build into a scratch DESTDIR and checks what a user gets:
#  - every program, manual page and data file in its place;
#  - the installed programs run without the source and build trees (hidden
#    under empty file systems where this runs as root): --version of each,
#    and the replay harness on a copy of the installed demo game;
#  - each manual page formats without warnings (man, mandoc) and names
#    every option its program's --help lists (for zarn, every command too);
#  - the desktop entry and the AppStream data validate, the entry opens
#    %f and names the definition's MIME type, which a MIME database built
#    from the installed package file knows (ZARN.CFG in any case, .zarn),
#    and the entry's command opens a window without a terminal, without a
#    game and with the demo's ZARN.CFG as a file manager hands it over;
#  - the Debian package holds exactly the installed files, depends on the
#    libraries the programs link, and lintian reports nothing that the
#    overrides file does not explain.
set -u
build=$1
source=$2
version=$3

source "$source/tests/support/checks.sh"
need_tools desktop-file-validate update-mime-database appstreamcli mandoc man lintian dpkg-deb cpack file
root=$work/root
prefix=/usr

# run_installed COMMAND...: runs an installed program with the source and
# build trees hidden under empty tmpfs mounts (a private mount namespace),
# so that anything it would read from them is missing.
hide_trees=false
if [ "$(id -u)" -eq 0 ] && unshare --mount true 2>/dev/null; then
  hide_trees=true
else
  echo "not root: the installed programs run with the source and build trees in sight"
fi
run_installed() {
  if $hide_trees; then
    # The build tree first: it may lie inside the source tree.
    unshare --mount -- /bin/sh -c 'for d in "$1" "$2"; do
        if [ -d "$d" ]; then mount -t tmpfs none "$d" || exit 125; fi
      done; shift 2; exec "$@"' sh "$build" "$source" "$@"
  else
    "$@"
  fi
}

if ! DESTDIR=$root cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  fail "cmake --install"
  exit 1
fi
usr=$root$prefix

# What must be there, whatever else the build adds.
for f in bin/zarnedit bin/zarnedit-replay share/icons/hicolor/48x48/apps/zarnedit.png \
  share/applications/zarnedit.desktop share/mime/packages/zarnedit.xml share/metainfo/zarnedit.metainfo.xml \
  share/doc/zarnedit/copyright share/doc/zarnedit/changelog.gz \
  share/zarnedit/screenshots/zarnedit.png \
  share/zarnedit/examples/demo/ZARN.CFG share/zarnedit/examples/demo/demo.zarn \
  share/zarnedit/examples/demo/DALMURI1.SAV; do
  [ -f "$usr/$f" ] || fail "$f is not installed"
done
# Every program has its manual page, and every page formats cleanly.
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  [ -f "$usr/share/man/man1/$name.1.gz" ] || fail "no manual page for $name"
done
for page in "$usr"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  [ -x "$usr/bin/$name" ] || fail "manual page $name(1) for a program that is not installed"
  out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >"$work/$name.txt")
  [ -z "$out" ] || fail "man --warnings $name: $out"
  grep -q "^NAME" "$work/$name.txt" || fail "man -l $name shows no NAME section"
  out=$(mandoc -T lint -W warning "$page" 2>&1)
  [ -z "$out" ] || fail "mandoc -T lint $name: $out"
  # EXAMPLES are literal blocks: each command on a line of its own.
  awk '/^EXAMPLES/{f=1;next} /^[A-Z]/{f=0} f && /^            *[a-z]/{n++} END{exit n<1}' "$work/$name.txt" ||
    fail "$name(1): EXAMPLES holds no command lines of their own"
done
# Every option that a program's --help lists is in its manual page, and so
# is each command of zarn with its own options.
# documented PAGE_TEXT HELP_TEXT WHAT: fails for each --option of HELP_TEXT
# that PAGE_TEXT does not mention.
documented() {
  local option
  for option in $(grep -o -- '--[a-z][a-z-]*' <<<"$2" | sort -u); do
    grep -q -- "$option" <<<"$1" || fail "$3 lists $option, its manual page does not"
  done
}
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  [ -f "$usr/share/man/man1/$name.1.gz" ] || continue
  page=$(zcat "$usr/share/man/man1/$name.1.gz")
  documented "$page" "$(run_installed "$program" --help 2>&1)" "$name --help"
  [ "$name" = zarn ] || continue
  for command in $(run_installed "$program" --help | sed -n '/^Commands:/,/^$/s/^  \([a-z]*\) .*/\1/p'); do
    grep -Eq "^\.SS \"?zarn $command( |\"|$)" <<<"$page" || fail "zarn(1) has no section for zarn $command"
    documented "$page" "$(run_installed "$program" "$command" --help 2>&1)" "zarn $command --help"
  done
done

# Icons: each installed PNG has the size its folder names.
for icon in "$usr"/share/icons/hicolor/*/apps/zarnedit.png; do
  [ -f "$icon" ] || continue
  size=$(basename "$(dirname "$(dirname "$icon")")")
  file "$icon" | grep -q "PNG image data, ${size/x/ x }," || fail "$icon is not a $size PNG"
done

out=$(desktop-file-validate "$usr/share/applications/zarnedit.desktop" 2>&1) || fail "desktop-file-validate: $out"
grep -qx 'Exec=zarnedit %f' "$usr/share/applications/zarnedit.desktop" || fail "desktop entry does not start zarnedit %f"
grep -qx 'MimeType=application/x-zarnedit-definition;' "$usr/share/applications/zarnedit.desktop" ||
  fail "desktop entry names no MIME type"
# The MIME types, in a database built from the installed package file:
# ZARN.CFG in any case and .zarn sources are known by their names.
cp -R "$usr/share/mime" "$work/mime"
update-mime-database "$work/mime" >/dev/null 2>&1 || fail "update-mime-database refused share/mime/packages/zarnedit.xml"
grep -qx '50:application/x-zarnedit-definition:zarn.cfg' "$work/mime/globs2" || fail "no glob for ZARN.CFG: $(cat "$work/mime/globs2")"
grep -qx '50:text/x-zarnedit-source:\*.zarn' "$work/mime/globs2" || fail "no glob for .zarn sources"
[ -f "$work/mime/application/x-zarnedit-definition.xml" ] || fail "the definition type is not in the database"
grep -qx 'Terminal=false' "$usr/share/applications/zarnedit.desktop" || fail "desktop entry asks for a terminal"
out=$(appstreamcli validate --no-net "$usr/share/metainfo/zarnedit.metainfo.xml" 2>&1) || fail "appstreamcli validate: $out"
grep -q "<release version=\"$version\"" "$usr/share/metainfo/zarnedit.metainfo.xml" ||
  fail "AppStream data does not name version $version"

# --version of every installed program, without a display.
for program in "$usr"/bin/*; do
  name=$(basename "$program")
  out=$(run_installed env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version 2>&1)
  status=$?
  [ "$status" -eq 0 ] || fail "$name --version ended with status $status: $out"
  [ "$(head -n1 <<<"$out")" = "$name (zarnedit) $version" ] || fail "$name --version printed '$out'"
done

# The replay harness on a scratch copy of the installed demo: it opens the
# first save file and takes the picture the AppStream data shows, which
# must come out as the build made it.
game=$work/game
cp -R "$usr/share/zarnedit/examples/demo" "$game"
chmod -R u+w "$game"
mkdir "$work/shots"
(cd "$game" && run_installed "$usr/bin/zarnedit-replay" --shots "$work/shots" --raw - \
  <"$source/packaging/screenshot.keys" >"$work/replay.out" 2>&1)
status=$?
[ "$status" -eq 0 ] || fail "zarnedit-replay on the installed demo: status $status: $(cat "$work/replay.out")"
cmp -s "$work/shots/zarnedit.png" "$usr/share/zarnedit/screenshots/zarnedit.png" ||
  fail "the installed demo's screenshot differs from the one the build made"
colours=$(od -An -v -tu1 -w1 "$work/shots/zarnedit.raw" 2>/dev/null | sort -u | wc -l)
[ "$colours" -ge 4 ] || fail "the screenshot holds $colours colours, not a drawn screen"
cmp -s "$game/DALMURI1.SAV" "$usr/share/zarnedit/examples/demo/DALMURI1.SAV" ||
  fail "looking at a save file changed it"

# The menu entry, started as a desktop starts it, in a real X server.
"$source/tests/e2e/under_xvfb.sh" "$source/tests/install/desktop_start.sh" "$usr" >"$work/desktop.log" 2>&1
status=$?
case $status in
  0) ;;
  77) echo "desktop start not checked: $(tail -n1 "$work/desktop.log")" ;;
  *) fail "desktop start: $(cat "$work/desktop.log")" ;;
esac

# The Debian package.
mkdir "$work/pkg"
if ! (cd "$build" && cpack -G DEB -B "$work/pkg" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  fail "cpack -G DEB"
else
  deb=$(ls "$work"/pkg/zarnedit_"$version"_*.deb 2>/dev/null | head -n1)
  if [ -z "$deb" ]; then
    fail "cpack made no zarnedit_${version}_ARCH.deb: $(ls "$work/pkg")"
  else
    dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's|^\./||' | sort >"$work/deb.files"
    (cd "$root" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$work/installed.files"
    diff -u "$work/installed.files" "$work/deb.files" >"$work/files.diff" ||
      fail "package contents differ from the installation: $(cat "$work/files.diff")"
    depends=$(dpkg-deb -f "$deb" Depends)
    for lib in libc6 libsdl2 libpng16; do
      grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
    done
    for field in Maintainer Section Description; do
      [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
    done
    [ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
    # Lintian on the package: errors, warnings and notes all count.
    # Lintian on the package: errors, warnings and notes all count, except a
    # "misspelt word" found in a binary that no source file has: lintian
    # reads runs of machine-code bytes as words ("wtH"), and they move with
    # every change of the code. A misspelling in the program's own messages
    # is in its sources and still fails.
    lintian --display-info "$deb" 2>/dev/null | grep -E '^[EWI]: ' >"$work/lintian.tags"
    while read -r _ _ tag word _; do
      if [ "$tag" = spelling-error-in-binary ] &&
        ! grep -rqw --include='*.cpp' --include='*.h' -- "$word" "$source"/{app,core,display,editor,fonts,hantext,hinput,htget,storage,tools,widgets}; then
        continue
      fi
      fail "lintian: $tag $word"
    done <"$work/lintian.tags"
    [ -s "$work/lintian.tags" ] && echo "lintian said:" && cat "$work/lintian.tags"
  fi
fi

end_checks "installation checks passed"
