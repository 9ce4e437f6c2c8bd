#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# lint_test.sh SOURCE_DIR
# Runs SOURCE_DIR/scripts/lint.sh on small scratch repositories that hold
# the project's .clang-format and one fault each, and checks that it passes
# the clean one and fails, naming the file, on every other.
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

end_checks "all lint cases behave"
