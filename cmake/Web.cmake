# SPDX-License-Identifier: GPL-2.0-or-later
# The page (ZARN_WEB): the editor's modules built with emscripten, the
# program on the page's backend, and the static site around it, all in
# site/ of the build directory. Tests, benchmarks and tools stay with the
# desktop build, which also makes the demo game the page carries.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "ZARN_WEB needs the emscripten toolchain (Debian package emscripten)")
endif()

set(ZARN_DEMO_GAME "${PROJECT_SOURCE_DIR}/build/examples/demo/game"
    CACHE PATH "The demo game folder built into the page (the desktop build's zarn_demo target makes it)")
if(NOT EXISTS "${ZARN_DEMO_GAME}/ZARN.CFG")
  message(FATAL_ERROR "${ZARN_DEMO_GAME}/ZARN.CFG is missing: build the desktop target zarn_demo first "
                      "(scripts/web.sh does), or point ZARN_DEMO_GAME at a game folder")
endif()

# The program ends and reports failures by exceptions; emscripten leaves
# catching them off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

foreach(module core display storage fonts hantext widgets htget hinput editor app web)
  add_subdirectory(${module})
endforeach()
