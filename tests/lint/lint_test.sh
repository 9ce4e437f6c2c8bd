#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# lint_test.sh SOURCE_DIR
# Runs SOURCE_DIR/scripts/lint.sh on small scratch repositories that hold
# the project's .clang-format and .clang-tidy and one fault each, and checks
# that it passes the clean ones and fails, naming the file, on every other.
set -u
source_dir=$1
lint="$source_dir/scripts/lint.sh"
source "$source_dir/tests/support/checks.sh"
need_tools git clang-format

# A repository whose every file passes: formatted C++ with the SPDX line,
# a CMakeLists.txt, a script without extension after its #! line, data files
# without one, and an ignored build tree.
clean_repo() {
  local dir=$1
  mkdir -p "$dir/src" "$dir/corpus" "$dir/build"
  cp "$source_dir/.clang-format" "$dir/"
  printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' 'int Twice(int x) { return 2 * x; }' >"$dir/src/a.cpp"
  printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' '#pragma once' 'int Twice(int x);' >"$dir/src/a.h"
  printf '%s\n' '# SPDX-License-Identifier: GPL-2.0-or-later' 'add_library(a a.cpp)' >"$dir/src/CMakeLists.txt"
  printf '%s\n' '#!/bin/sh' '# SPDX-License-Identifier: GPL-2.0-or-later' 'exit 0' >"$dir/run"
  printf 'no licence line in data\n' >"$dir/corpus/case1"
  printf '\x01\x02int  x ;\n' >"$dir/corpus/case2.bin"
  printf 'build/\n' >"$dir/.gitignore"
  printf 'int  unformatted ( ) ;\n' >"$dir/build/generated.cpp"
  git -C "$dir" init -q
  git -C "$dir" add -A
}

# expect NAME STATUS [TEXT]: lint.sh (quick checks) on $work/NAME ends with
# STATUS, and its standard error names TEXT.
expect() {
  local name=$1 status=$2 text=${3:-}
  "$lint" -C "$work/$name" --no-tidy >"$work/$name.out" 2>"$work/$name.err"
  local got=$?
  [ "$got" = "$status" ] || fail "$name: status $got, expected $status; stderr: $(cat "$work/$name.err")"
  if [ -n "$text" ] && ! grep -qF -- "$text" "$work/$name.err"; then
    fail "$name: '$text' not named on stderr: $(cat "$work/$name.err")"
  fi
}

clean_repo "$work/clean"
expect clean 0

# Each case: a name, then the change made to a clean repository.
cases=(
  "unformatted|printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' 'int  Twice( int x ){return 2*x;}' >src/a.cpp|src/a.cpp"
  "unformatted_header|printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' '#pragma once' 'int Twice(int  x);' >src/a.h|src/a.h"
  "unformatted_new_file|printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' 'int  b;' >src/b.cpp|src/b.cpp"
  "unformatted_template|printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' 'int  v = @V@;' >src/v.h.in|src/v.h.in"
  "no_spdx_cpp|sed -i 1d src/a.cpp|src/a.cpp"
  "no_spdx_cmake|sed -i 1d src/CMakeLists.txt|src/CMakeLists.txt"
  "no_spdx_script|sed -i 2d run|run"
  "no_spdx_new_shell|printf 'echo hi\n' >tool.sh|tool.sh"
  "spdx_too_late|sed -i '1i // first line' src/a.h|src/a.h"
  "other_licence|sed -i 1s/GPL-2.0-or-later/MIT/ src/a.cpp|src/a.cpp"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name change text <<<"$entry"
  clean_repo "$work/$name"
  (cd "$work/$name" && eval "$change")
  expect "$name" 1 "$text"
done

# A file that was deleted but not yet committed is not looked for.
clean_repo "$work/deleted"
rm "$work/deleted/src/a.h"
expect deleted 0

# The module order: a module includes only from itself and the modules the
# top CMakeLists.txt adds before it (and a module folder added by another
# comes before that one); a planted upward include fails naming the file.
module_repo() {
  local dir="$work/$1"
  clean_repo "$dir"
  mkdir -p "$dir/low" "$dir/high/inner"
  printf '%s\n' '# SPDX-License-Identifier: GPL-2.0-or-later' 'add_subdirectory(low)' 'add_subdirectory(high)' \
    'add_subdirectory(src)' >"$dir/CMakeLists.txt"
  printf '%s\n' '# SPDX-License-Identifier: GPL-2.0-or-later' 'zarn_module(low)' >"$dir/low/CMakeLists.txt"
  printf '%s\n' '# SPDX-License-Identifier: GPL-2.0-or-later' 'add_subdirectory(inner)' 'zarn_module(high DEPS low)' \
    >"$dir/high/CMakeLists.txt"
  printf '%s\n' '# SPDX-License-Identifier: GPL-2.0-or-later' 'zarn_module(high_inner DEPS low)' \
    >"$dir/high/inner/CMakeLists.txt"
  printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' '#pragma once' 'int Low();' >"$dir/low/low.h"
  printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' '#pragma once' '#include "low/low.h"' >"$dir/high/inner/in.h"
  printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' '#include "high/inner/in.h"' '#include "low/low.h"' \
    'int High() { return Low(); }' >"$dir/high/high.cpp"
  git -C "$dir" add -A
}
module_repo modules_clean
expect modules_clean 0
module_repo upward_include
printf '%s\n' '#include "high/inner/in.h"' >>"$work/upward_include/low/low.h"
expect upward_include 1 'low/low.h: includes "high/inner/in.h" from high/inner/'
module_repo upward_from_inner
printf '%s\n' '#include "high/high.h"' >>"$work/upward_from_inner/high/inner/in.h"
expect upward_from_inner 1 'high/inner/in.h: includes "high/high.h" from high/'

# The clang-tidy stage, over a compile database of the scratch files: a
# clean repository passes, a finding in a source or in one of its headers
# fails naming the file, a finding in a generated file of the build tree is
# not the repository's, and a missing database is an error.
if command -v run-clang-tidy >/dev/null && command -v clang++ >/dev/null; then
  # tidy_repo NAME: a clean repository with the project's .clang-tidy and a
  # compile database of src/a.cpp and build/gen.cpp (which has a finding).
  tidy_repo() {
    local dir="$work/$1"
    clean_repo "$dir"
    cp "$source_dir/.clang-tidy" "$dir/"
    printf '%s\n' '// SPDX-License-Identifier: GPL-2.0-or-later' '#include "src/a.h"' '' \
      'int Twice(int x) { return 2 * x; }' >"$dir/src/a.cpp"
    printf 'bool Same(int x) { return x == x; }\n' >"$dir/build/gen.cpp"
    local entry='{"directory": "%s", "command": "clang++ -std=c++20 -I%s -c %s -o /dev/null", "file": "%s"}'
    {
      echo '['
      # shellcheck disable=SC2059
      printf "$entry,\n" "$dir" "$dir" "$dir/src/a.cpp" "$dir/src/a.cpp"
      # shellcheck disable=SC2059
      printf "$entry\n" "$dir" "$dir" "$dir/build/gen.cpp" "$dir/build/gen.cpp"
      echo ']'
    } >"$dir/build/compile_commands.json"
  }
  # expect_tidy NAME STATUS [TEXT]: the whole lint.sh on $work/NAME.
  expect_tidy() {
    local name=$1 status=$2 text=${3:-}
    "$lint" -C "$work/$name" -j 2 >"$work/$name.out" 2>"$work/$name.err"
    local got=$?
    [ "$got" = "$status" ] || fail "$name: status $got, expected $status; stderr: $(cat "$work/$name.err")"
    if [ -n "$text" ] && ! grep -qF -- "$text" "$work/$name.err"; then
      fail "$name: '$text' not named on stderr: $(cat "$work/$name.err")"
    fi
  }
  tidy_repo tidy_clean
  expect_tidy tidy_clean 0
  tidy_repo tidy_source
  printf '%s\n' 'bool Same(int x) { return x == x; }' >>"$work/tidy_source/src/a.cpp"
  expect_tidy tidy_source 1 "src/a.cpp"
  tidy_repo tidy_header
  printf '%s\n' 'inline bool Same(int x) { return x == x; }' >>"$work/tidy_header/src/a.h"
  expect_tidy tidy_header 1 "src/a.h"
  tidy_repo tidy_no_database
  rm "$work/tidy_no_database/build/compile_commands.json"
  expect_tidy tidy_no_database 1 "compile_commands.json"
else
  echo "run-clang-tidy or clang++ not installed: clang-tidy cases skipped"
fi

end_checks "all lint cases behave"
