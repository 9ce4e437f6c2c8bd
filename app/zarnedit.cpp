// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit: the save-game editor in a window. Run it in the directory that
// holds ZARN.CFG and the save files.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/version.h"
#include "display/display.h"
#include "display/sdl_backend.h"
#include "editor/program.h"

namespace app {
// The window icon, a PNG drawn at build time.
extern const std::uint8_t WindowIconPng[];
extern const std::size_t WindowIconPng_size;
}  // namespace app

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarnedit")) return 0;
  display::SdlBackend backend;
  display::UseBackend(&backend);
  display::SetWindowIconPng(std::span(app::WindowIconPng, app::WindowIconPng_size));
  return editor::RunProgram();
}
