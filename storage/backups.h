// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Backups of save files, kept beside them in the game folder before the
// first save of a file in a run, and putting one back.
//
// Whatever the policy, the first backup of a file is NAME.bak, the file as
// it was before this program first changed it, and NAME.bak is never
// replaced. The policies then follow GNU's version control for backups:
//   Default   a numbered copy NAME.~N~ before the first save of each later
//             run, the newest SetBackupLimit() of them kept;
//   None      no backup at all;
//   Simple    NAME~, replaced at the first save of each later run;
//   Numbered  a numbered copy NAME.~N~ at each later run, all kept;
//   Existing  numbered where numbered copies exist already, else simple.
// Each backup keeps the modification time of the version it holds.
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace storage {

// Takes the value of a --backup option (nullptr for --backup alone) as cp
// does: none or off, simple or never, numbered or t, existing or nil, or a
// prefix that names one of them; alone, the policy VERSION_CONTROL names,
// else existing. An error message for a word or VERSION_CONTROL that names
// no policy, else "".
std::string UseBackupOption(const char* value);

// The most numbered backups a save may be told to keep.
inline constexpr int MostKeptBackups = 1000;

// Takes the value of a --keep-backups option, a whole number from 0 to
// MostKeptBackups, as the limit of numbered backups kept. An error message
// for any other value, else "".
std::string UseKeepBackupsOption(const char* value);

// On: the Default policy; off: None.
void SetBackups(bool on);
bool BackupsOn();

// How many numbered copies the Default policy keeps besides NAME.bak.
inline constexpr int DefaultBackupLimit = 10;
void SetBackupLimit(int copies);

// One backup of a save file: its name beside the file and the modification
// time of the version it holds.
struct Backup {
  std::string leaf;
  std::int64_t modifiedNs = 0;
};

// The backups of the save file `name`, the oldest first: NAME.bak, then the
// others by their times (numbered copies of one time by number). Failure 53
// when the name finds no save file.
std::vector<Backup> ListBackups(const std::string& name);

// Inside the storage module: the backups the policy asks for before a save
// of the located file, once in a run. `copy`(LEAF) makes LEAF in the file's
// folder hold the file as it is now, with its times, and returns false when
// the folder takes no new file. Returns false when the folder took no
// backup.
struct Located;
bool KeepBackups(const Located& where, const std::function<bool(const std::string&)>& copy);

// Inside the storage module: the backup names of the located file that name
// the file itself (`file`, its status). A save cut short after it gave the
// file a backup name and before its new version took the file's name leaves
// one, which must become a file of its own before the file is written in
// place through the other name.
std::vector<std::string> BackupsThatAreTheFile(const Located& where, const struct stat& file);

}  // namespace storage
