#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds zarnedit, then starts it on the demo game in a fresh
# scratch copy (build/demo-run), so the files in examples/ stay as they are.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# Only the editor and the demo game: the tests and benchmarks are built by
# scripts/test.sh.
zarn_install "${ZARN_RUN_PACKAGES[@]}"
zarn_configure "$ZARN_ROOT/build"
cmake --build "$ZARN_ROOT/build" -j "$(nproc)" --target zarnedit zarnedit-replay zarn_demo

scratch="$ZARN_ROOT/build/demo-run"
rm -rf "$scratch"
mkdir -p "$scratch"
cp -R "$ZARN_ROOT/build/examples/demo/game/." "$scratch/"
cd "$scratch"
exec "$ZARN_ROOT/build/app/zarnedit"
