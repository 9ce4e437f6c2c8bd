// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit: the save-game editor in a window. Run it in the directory that
// holds ZARN.CFG and the save files.
#include "core/version.h"
#include "display/display.h"
#include "display/sdl_backend.h"
#include "editor/program.h"

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarnedit")) return 0;
  display::SdlBackend backend;
  display::UseBackend(&backend);
  return editor::RunProgram();
}
