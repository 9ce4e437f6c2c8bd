// SPDX-License-Identifier: GPL-2.0-or-later
#include "app/start.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "editor/model/definition.h"
#include "storage/files.h"
#include "storage/game_folder.h"

namespace app {

std::string UseGameArgument(const std::string& game) {
  if (game.empty()) return "the game folder is named by an empty argument";
  const std::size_t slash = game.find_last_of('/');
  const std::string name = slash == std::string::npos ? game : game.substr(slash + 1);
  // Any other file would be read as a definition and fail in ways that
  // point nowhere near the mistake.
  if (storage::IsRegularFile(game) && !editor::IsDefinitionName(name)) {
    return game + ": not a game folder or its " + editor::DefinitionFileName;
  }
  return storage::UseGameFolder(game);
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return "/";
}

editor::StartOptions StartFor(bool fromDesktop, bool gameGiven) {
  editor::StartOptions options;
  options.textScreenOnGraphics = fromDesktop;
  if (fromDesktop && !gameGiven) options.chooseFrom = HomeFolder();
  return options;
}

}  // namespace app
