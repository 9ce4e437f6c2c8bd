// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/start.h"

#include "editor/recent_games.h"
#include "storage/folder_list.h"
#include "storage/user_files.h"

namespace app {

// Turns how a run was started into the editor's options; chooseFrom is set only for a desktop
// start without GAME.
editor::StartOptions StartFor(bool fromDesktop, bool gameGiven, bool remember) {
  editor::StartOptions options;
  options.textScreenOnGraphics = fromDesktop;
  options.remember = remember;
  if (fromDesktop && !gameGiven) {
    const std::string last = remember ? editor::LastFolder() : "";
    // A remembered folder that cannot be opened counts as none.
    options.chooseFrom = !last.empty() && storage::FolderOpenError(last).empty() ? last : storage::HomeFolder();
  }
  return options;
}

}  // namespace app
