#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the build needs (Debian packages), then configures and builds
# zarnedit into build/ (and, with ZARN_BUILD_DIR/ZARN_CMAKE_ARGS, elsewhere).
# Sourced by run.sh and test.sh; quick when nothing changed.
set -euo pipefail

ZARN_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# What building and running the editor needs (scripts/run.sh)...
ZARN_RUN_PACKAGES=(
  build-essential cmake ninja-build pkg-config scdoc nlohmann-json3-dev
  libpng-dev libsdl2-dev
)
# ...and everything, with what the tests and benchmarks need besides
# (scripts/test.sh): the libraries they link, the fuzzer's compiler, the
# reference data, the X server, the installation checkers, and strace, whose
# fault injection kills saves at each of their system calls.
ZARN_PACKAGES=(
  "${ZARN_RUN_PACKAGES[@]}"
  clang libclang-rt-dev clang-format clang-tidy
  libgtest-dev libgmock-dev libbenchmark-dev python3-crcmod
  unifont libhangul-dev libhangul-data hunspell-ko
  xvfb xdotool xauth x11-utils libx11-dev
  man-db mandoc desktop-file-utils shared-mime-info appstream lintian file
  strace
)

# The page (scripts/web.sh): emscripten and what Debian 12's emcc needs
# beside it, and Python's web server to serve the page.
ZARN_WEB_PACKAGES=(emscripten node-acorn binaryen python3)

# The browser tests: Debian's chromium and firefox-esr, driven from Node.js
# by npm packages.
ZARN_BROWSER_TEST_PACKAGES=(chromium firefox-esr)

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

# zarn_configure DIR [cmake options...]: configures DIR when it is new, and
# again when the options differ from those it was last configured with.
zarn_configure() {
  local dir="$1"
  shift
  local stamp="$dir/.zarn-cmake-options"
  if [ ! -f "$dir/build.ninja" ]; then
    cmake -S "$ZARN_ROOT" -B "$dir" -G Ninja "$@"
  elif [ $# -gt 0 ] && [ "$*" != "$(cat "$stamp" 2>/dev/null)" ]; then
    cmake -S "$ZARN_ROOT" -B "$dir" "$@"
  else
    return 0
  fi
  echo "$*" >"$stamp"
}

# zarn_build DIR [cmake options...]: configures DIR and builds all of it.
zarn_build() {
  zarn_configure "$@"
  cmake --build "$1" -j "$(nproc)"
}

# Node.js and npm, from Debian unless the machine already has them (from
# elsewhere, whose packages Debian's would conflict with).
zarn_install_node() {
  local wanted=()
  command -v node >/dev/null || wanted+=(nodejs)
  command -v npm >/dev/null || wanted+=(npm)
  if [ ${#wanted[@]} -gt 0 ]; then zarn_install "${wanted[@]}"; fi
}

# Debian 12's emcc finds its JavaScript parser (node-acorn) only here.
zarn_emscripten_env() {
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
}

# zarn_build_web: builds the page into build-web/site (with the demo game
# made by the desktop build in build/).
zarn_build_web() {
  zarn_emscripten_env
  if [ ! -f "$ZARN_ROOT/build/build.ninja" ]; then
    cmake -S "$ZARN_ROOT" -B "$ZARN_ROOT/build" -G Ninja
  fi
  cmake --build "$ZARN_ROOT/build" -j "$(nproc)" --target zarn_demo
  if [ ! -f "$ZARN_ROOT/build-web/build.ninja" ]; then
    cmake -S "$ZARN_ROOT" -B "$ZARN_ROOT/build-web" -G Ninja -DZARN_WEB=ON \
      -DZARN_DEMO_GAME="$ZARN_ROOT/build/examples/demo/game"
  fi
  cmake --build "$ZARN_ROOT/build-web" -j "$(nproc)"
}
