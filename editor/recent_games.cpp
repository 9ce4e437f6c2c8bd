// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/recent_games.h"

#include <algorithm>

#include "storage/user_files.h"

namespace editor {
namespace {

constexpr const char* GameKey = "game";
constexpr const char* FolderKey = "folder";

// Handed to ReadUserFile as the test for a pair: one of the two keys, with an absolute path as its
// value.
bool Valid(const std::string& key, const std::string& value) {
  return (key == GameKey || key == FolderKey) && value.starts_with('/');
}

storage::KeyValues ReadState() { return storage::ReadUserFile(storage::UserFile::State, Valid); }

// "/games/zarn" gives "/games". "/zarn" gives "/", where the plain substr would give an empty
// string.
std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> RecentGames() {
  std::vector<std::string> games;
  for (const auto& [key, value] : ReadState()) {
    // The first of equal folders is kept, so the newest place counts.
    if (key == GameKey && games.size() < RecentGameCount && std::find(games.begin(), games.end(), value) == games.end())
      games.push_back(value);
  }
  return games;
}

std::string LastFolder() {
  for (const auto& [key, value] : ReadState()) {
    if (key == FolderKey) return value;
  }
  return "";
}

void RememberGame(const std::string& folder) {
  if (!folder.starts_with('/')) return;
  storage::KeyValues state = {{FolderKey, Parent(folder)}, {GameKey, folder}};
  for (const std::string& game : RecentGames()) {
    // The size includes the folder pair: starting from 2, at most nine older games are added,
    // which makes ten games in eleven pairs. Skipping `folder` moves a reopened game to the front
    // instead of listing it twice.
    if (game != folder && state.size() <= RecentGameCount) state.emplace_back(GameKey, game);
  }
  storage::WriteUserFile(storage::UserFile::State, state);
}

}  // namespace editor
