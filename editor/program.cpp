// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/program.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

#include "core/runtime.h"
#include "display/display.h"
#include "editor/browser.h"
#include "editor/codec.h"
#include "editor/definition.h"
#include "editor/globals.h"
#include "editor/main_screen.h"

namespace editor {

int FatalErrorScreen(int code, const char* detail) {
  display::Beep();
  display::SetTextMode();
  display::PrintTextLine("zarnedit stopped on a run-time failure.");
  display::WriteText("Error code - ");
  display::WriteNumberLine(code);
  display::PrintTextLine("Maybe, this program has bug(s) or you make a miss(es).");
  // One line on standard error for each line of the detail.
  const std::string_view lines = detail;
  for (std::size_t start = 0; start <= lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    std::fprintf(stderr, "zarnedit: %.*s\n", static_cast<int>(end - start), lines.data() + start);
    start = end + 1;
  }
  return 2;
}

void MainLoop() {
  LoadDefinition();
  for (;;) {
    DrawMainScreen();
    const int slot = ChooseSaveSlot();
    // Read afresh every time: values edited and not saved are dropped.
    ReadValues(slot);
    BrowseEntries(slot);
  }
}

int RunProgram() {
  try {
    CreateGlobalTables();
    MainLoop();
  } catch (const core::ProgramEnd& end) {
    return end.status;
  } catch (const core::RuntimeFailure& failure) {
    return FatalErrorScreen(failure.code(), failure.what());
  } catch (const std::bad_alloc&) {
    return FatalErrorScreen(core::OutOfMemory, "out of memory");
  } catch (const std::exception& error) {
    return FatalErrorScreen(core::InternalError, error.what());
  }
}

}  // namespace editor
