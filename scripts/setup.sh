#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the build needs (Debian packages), then configures and builds
# zarnedit into build/ (and, with ZARN_BUILD_DIR/ZARN_CMAKE_ARGS, elsewhere).
# Sourced by run.sh and test.sh; quick when nothing changed.
set -euo pipefail

ZARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

ZARN_PACKAGES=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev
  libpng-dev libsdl2-dev
  unifont libhangul-dev libhangul-data hunspell-ko
  xvfb xdotool xauth
)

zarn_missing_packages() {
  local pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      echo "$pkg"
    fi
  done
}

zarn_install() {
  local missing
  missing=$(zarn_missing_packages "$@")
  [ -z "$missing" ] && return 0
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: $missing"
  # shellcheck disable=SC2086
  $sudo apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
}

# zarn_build DIR [cmake options...]: configures DIR once and builds it.
zarn_build() {
  local dir="$1"
  shift
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ZARN_ROOT" -B "$dir" -G Ninja "$@"
  fi
  cmake --build "$dir" -j "$(nproc)"
}
