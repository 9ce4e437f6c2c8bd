#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds zarnedit, then runs the whole test suite: the static
# checks (scripts/lint.sh), the plain build, the same tests under
# AddressSanitizer and UndefinedBehaviorSanitizer, the definition fuzzer
# (its corpus and a short fuzzing run), and the page in a headless browser
# against the replay harness.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

zarn_install "${ZARN_PACKAGES[@]}"

jobs="$(nproc)"

echo "== build and test"
zarn_build "$ZARN_ROOT/build" -DZARN_TESTS=ON -DZARN_BENCH=ON
"$ZARN_ROOT/scripts/lint.sh"
ctest --test-dir "$ZARN_ROOT/build" --output-on-failure -j "$jobs" -LE fuzz-smoke

echo "== sanitizers"
zarn_build "$ZARN_ROOT/build-sanitize" -DZARN_SANITIZE=ON -DZARN_TESTS=ON -DZARN_BENCH=OFF
ctest --test-dir "$ZARN_ROOT/build-sanitize" --output-on-failure -j "$jobs" -LE 'fuzz-smoke|slow'

echo "== fuzzing"
zarn_build "$ZARN_ROOT/build-fuzz" -DZARN_FUZZ=ON -DZARN_SANITIZE=ON -DZARN_TESTS=ON -DZARN_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
ctest --test-dir "$ZARN_ROOT/build-fuzz" --output-on-failure -L fuzz

echo "== browser"
zarn_install "${ZARN_WEB_PACKAGES[@]}" "${ZARN_BROWSER_TEST_PACKAGES[@]}"
zarn_install_node
zarn_build_web
(cd "$ZARN_ROOT/tests/web" && npm ci --no-audit --no-fund --loglevel=error)
node "$ZARN_ROOT/tests/web/browser_test.mjs" --site "$ZARN_ROOT/build-web/site" \
  --replay "$ZARN_ROOT/build/app/zarnedit-replay" --demo "$ZARN_ROOT/build/examples/demo/game" \
  --bench "$ZARN_ROOT/build/bench/entry_browser/bench_entry_browser" --report "$ZARN_ROOT/build-web/browser-report.txt"
