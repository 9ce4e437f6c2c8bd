// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Inside the storage module: where a looked-up file lies, as an open folder
// and a name in it, so that the file is opened, replaced and backed up
// through that folder and never through a path resolved anew.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "storage/game_folder.h"
#include "storage/unique_fd.h"

namespace storage {

struct Located {
  UniqueFd dir;             // the folder that holds the file
  std::string leaf;         // the file's name in it, as on disk
  std::string shown;        // the file for messages: the game folder and the path inside it
  std::string key;          // the file for this run: the game folder's real path and the path inside it
  bool viaSymlink = false;  // the name itself is a symlink (inside the folder) to the file
  struct stat st {};        // the file as it was found
};

// Looks `name` up as LookUp does; on Found::Yes fills `where`.
Lookup Locate(const std::string& name, Located& where);

// Looks the game folder's definition file up as Locate looks a save file
// up (so a symlink that leads out of the folder is refused), for a save of
// the definition itself.
Lookup LocateDefinition(Located& where);

// Opens the located file with `flags` (O_NOFOLLOW and O_CLOEXEC added) and
// checks that it is still the regular file that was found. Returns the
// descriptor, or -1 with errno set (ESTALE when another file took its place).
int OpenLocated(const Located& where, int flags);

// The names in the folder `dir` that `keep` takes, in the folder's order;
// none when it cannot be listed.
std::vector<std::string> NamesIn(int dir, const std::function<bool(const char*)>& keep);

// The line "PROGRAM: message" on standard error; SayOnce says it once per
// `key` in a run.
void Say(const std::string& message);
void SayOnce(const std::string& key, const std::string& message);

}  // namespace storage
