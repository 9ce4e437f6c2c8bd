// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Inside the storage module: what a save leaves beside the file while it
// runs, and what is made of it when the save was cut short.
//  - A temporary file ".zarn-XXXXXXXXXXXXXXXX.tmp" (16 hexadecimal digits):
//    the new version or backup being built. Its saver holds its lock; one
//    nobody locks was left by a save that was killed, and is removed.
//  - An undo journal ".zarn-XXXXXXXXXXXXXXXX.jnl" (the digits from the
//    file's name) while a file is patched in place: the bytes the save
//    overwrites and the file's old size. One whose file nobody locks was
//    left by a save that was killed, and puts those bytes back.
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "storage/save_file.h"
#include "storage/unique_fd.h"

namespace storage {

// A new temporary file in `dir`, open for reading and writing and locked,
// with no name yet where the file system allows (then NameTemporary gives
// it one), otherwise under a name of the pattern above. -1 with errno when
// the folder takes no new file.
struct Temporary {
  UniqueFd fd;
  std::string name;  // empty while it has none
};
Temporary CreateTemporary(int dir);
// Gives a temporary file its name in `dir`, if it has none yet.
void NameTemporary(int dir, Temporary& temporary);
// Gives the open file `fd` one more name in `dir`, of the pattern above, and
// returns it. std::system_error when no such link can be made (a file system
// without hard links says so with EPERM, EMLINK or EOPNOTSUPP).
std::string LinkUnderTemporaryName(int dir, int fd);

// Writes the undo journal of `leaf` in `dir`: the file's inode and old size,
// and the bytes under each patch (`undo`), and flushes it and the folder.
// Returns false, writing nothing, when the folder takes no new file.
bool WriteJournal(int dir, const std::string& leaf, const struct stat& file, const std::vector<Patch>& undo);
// Removes the journal of `leaf` and flushes the folder.
void RemoveJournal(int dir, const std::string& leaf);
// Puts the file `fd` (`leaf` in `dir`, locked by the caller; `shown` for
// messages) back as a journal left beside it says, and removes the
// journal. Returns a note for standard error, or "" when there is none.
std::string ReplayJournal(int dir, const std::string& leaf, int fd, const std::string& shown);

// Makes each backup name of the file `fd` (as located, locked by the caller)
// that a save cut short left on the file itself, right before its new
// version would have replaced it (storage/backups.h), a copy of its own, as
// the backup would have been without hard links. Returns a note for
// standard error for each. (In save_file.cpp, which makes the copies.)
struct Located;
std::vector<std::string> SeparateBackups(const Located& where, int fd);

}  // namespace storage
