#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Sets up and builds the page (zarnedit in the browser) into build-web/site,
# then serves it on http://127.0.0.1:${PORT:-8080}/ until stopped with
# Ctrl+C. With --build-only it builds and exits.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

build_only=false
case "${1:-}" in
  --build-only) build_only=true ;;
  "") ;;
  -h | --help)
    echo "usage: scripts/web.sh [--build-only]"
    echo "Builds the page into build-web/site and serves it on http://127.0.0.1:\${PORT:-8080}/."
    exit 0
    ;;
  *)
    echo "web.sh: unknown option '$1' (try --help)" >&2
    exit 64
    ;;
esac

zarn_install "${ZARN_PACKAGES[@]}" "${ZARN_WEB_PACKAGES[@]}"
zarn_build_web
$build_only && exit 0

port="${PORT:-8080}"
echo "zarnedit: serving the page on http://127.0.0.1:$port/ (Ctrl+C stops)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$ZARN_ROOT/build-web/site" "$port"
