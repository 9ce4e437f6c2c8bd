#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The static checks of the repository, run by test.sh and before every landing:
#   format  every C++ source is as clang-format (.clang-format) writes it;
#   spdx    every source file opens with its SPDX-License-Identifier line;
#   order   no module includes a header of a module above it (the order of
#           add_subdirectory in the top CMakeLists.txt);
#   tidy    clang-tidy (.clang-tidy) finds nothing in the compile database.
# Files are the tracked ones plus new files git does not ignore; data files
# (fuzz corpus, saves, fonts, pictures) have no source extension and are not
# checked. Exits 1 and names each file at fault when a check fails.
#
# usage: scripts/lint.sh [-C DIR] [-p BUILD_DIR] [-j JOBS] [--no-tidy] [--fix]
#   -C DIR        the repository to check (default: the one holding this script)
#   -p BUILD_DIR  where compile_commands.json is (default: DIR/build)
#   --no-tidy     only the quick format, SPDX and order checks
#   --fix         rewrite unformatted files with clang-format -i instead of failing
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build=""
jobs="$(nproc)"
tidy=1
fix=0
while [ $# -gt 0 ]; do
  case "$1" in
    -C) root="$(cd "$2" && pwd)"; shift 2 ;;
    -p) build="$2"; shift 2 ;;
    -j) jobs="$2"; shift 2 ;;
    --no-tidy) tidy=0; shift ;;
    --fix) fix=1; shift ;;
    -h|--help) sed -n '3,17p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "lint.sh: unknown argument '$1' (try --help)" >&2; exit 64 ;;
  esac
done
build="${build:-$root/build}"
cd "$root" || exit 64

failed=0
fail() {
  echo "lint: $*" >&2
  failed=1
}

# Tracked and new (not ignored) files that still exist, one a line.
files() {
  git ls-files --cached --others --exclude-standard -- "$@" | sort -u | while IFS= read -r f; do
    [ -f "$f" ] && printf '%s\n' "$f"
  done
}

mapfile -t cxx < <(files '*.cpp' '*.h')
mapfile -t cxx_templates < <(files '*.h.in' '*.cpp.in')

echo "== lint: format (${#cxx[@]} C++ files)"
if [ "$fix" = 1 ]; then
  clang-format -i "${cxx[@]}"
else
  if ! clang-format --dry-run --Werror "${cxx[@]}"; then
    fail "unformatted C++ above; run: clang-format -i FILE (or scripts/lint.sh --fix)"
  fi
fi
for f in "${cxx_templates[@]}"; do
  # Templates for generated headers: formatted as the file they become.
  if ! clang-format --dry-run --Werror --assume-filename="${f%.in}" <"$f" 2>/dev/null; then
    fail "$f: unformatted (check with: clang-format --assume-filename=${f%.in} <$f)"
  fi
done

echo "== lint: SPDX lines"
spdx='SPDX-License-Identifier: GPL-2.0-or-later'
while IFS= read -r f; do
  case "$f" in
    *.cpp | *.h | *.in | *.sh | *.cmake | */CMakeLists.txt | CMakeLists.txt | *.js | *.mjs | *.cjs | *.py) ;;
    *)
      # Scripts without an extension are sources too; data files are not.
      head -c 2 "$f" | grep -q '^#!' || continue
      ;;
  esac
  # The line opens the file, or follows its #! line.
  line=1
  head -n 1 "$f" | grep -q '^#!' && line=2
  if ! sed -n "${line}p" "$f" | grep -q "$spdx"; then
    fail "$f: no '$spdx' line at the top"
  fi
done < <(files)

echo "== lint: module order"
# The modules lowest first, in the order the top CMakeLists.txt adds them
# (a folder whose CMakeLists.txt calls zarn_module), each preceded by the
# module folders it adds itself (editor/model before editor; the subfolders
# of zarn_add_subfolders() in name order, as its glob adds them). A module
# may include only from itself and the modules before it.
modules=()
added_folders() {
  local list=$1 child
  sed -n 's/^ *add_subdirectory(\([A-Za-z0-9_/-]*\)).*/\1/p' "$list"
  grep -q '^ *zarn_add_subfolders()' "$list" || return 0
  for child in "$(dirname "$list")"/*/CMakeLists.txt; do
    [ -f "$child" ] && basename "$(dirname "$child")"
  done
}
module_folders() {
  local list="${1:+$1/}CMakeLists.txt" sub path
  [ -f "$list" ] || return 0
  while IFS= read -r sub; do
    path="${1:+$1/}$sub"
    module_folders "$path"
    if grep -q '^ *zarn_module(' "$path/CMakeLists.txt" 2>/dev/null; then modules+=("$path"); fi
  done < <(added_folders "$list")
}
module_folders ""
# The place in the order of the module that holds a path (the longest
# module folder it lies in), or -1; its folder in $module.
module_index() {
  local i best=-1 length=0
  module=""
  for i in "${!modules[@]}"; do
    case "$1" in
      "${modules[$i]}"/*)
        if [ "${#modules[$i]}" -gt "$length" ]; then
          best=$i length=${#modules[$i]} module=${modules[$i]}
        fi
        ;;
    esac
  done
  index=$best
}
for f in "${cxx[@]}"; do
  module_index "$f"
  [ "$index" -ge 0 ] || continue
  own=$index own_module=$module
  while IFS= read -r include; do
    module_index "$include"
    if [ "$index" -gt "$own" ]; then
      fail "$f: includes \"$include\" from $module/, which comes after $own_module/ in the module order"
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$f")
done

if [ "$tidy" = 1 ]; then
  if [ ! -f "$build/compile_commands.json" ]; then
    fail "$build/compile_commands.json missing: build first (cmake -S . -B build -G Ninja && cmake --build build)"
  else
    # Only the repository's own translation units and headers: not generated
    # sources in build trees, not system headers.
    mapfile -t dirs < <(printf '%s\n' "${cxx[@]}" | grep / | cut -d/ -f1 | sort -u)
    scope="^$root/($(IFS='|'; echo "${dirs[*]}"))/"
    echo "== lint: clang-tidy ($jobs jobs over $build/compile_commands.json)"
    start=$(date +%s)
    # The database may come from GCC, whose warning options clang does not
    # all know and whose link-time optimisation flags (-fno-fat-lto-objects)
    # it does not take.
    if ! run-clang-tidy -quiet -j "$jobs" -p "$build" -header-filter="$scope" \
      -extra-arg=-Wno-unknown-warning-option -extra-arg=-Wno-ignored-optimization-argument \
      "$scope" >"$build/clang-tidy.log" 2>&1; then
      grep -E 'warning:|error:' "$build/clang-tidy.log" | sort -u >&2
      fail "clang-tidy findings above (whole log: $build/clang-tidy.log)"
    fi
    echo "   clang-tidy took $(($(date +%s) - start)) s"
  fi
fi

if [ "$failed" = 0 ]; then echo "== lint: clean"; fi
exit "$failed"
