# SPDX-License-Identifier: GPL-2.0-or-later
# Shared by the shell tests (sourced): a scratch folder, failure counting
# and the skip when a tool the test drives is not installed.

# need_tools TOOL...: exits with 77 (skipped) unless every TOOL is on PATH.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "$tool is not installed: skipped"
      exit 77
    fi
  done
}

# $work: a scratch folder, removed when the test ends.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# fail MESSAGE: reports one failed check; end_checks MESSAGE ends the test
# with the verdict (MESSAGE when nothing failed).
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
end_checks() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
  fi
  echo "$1"
}
