// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Save files inside the game folder: reading values at byte offsets, telling
// whether a file changed since it was read, and saving as one transaction
// that one program at a time may run on a file.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime.h"
#include "storage/unique_fd.h"

namespace storage {

// A save may make its file longer by at most this many bytes.
inline constexpr std::int64_t GrowthLimit = 1024 * 1024;
// How long a save waits for another program's save of the same file to end.
inline constexpr int LockWaitMs = 3000;

// What a save file was when it was looked at: which file (device and inode),
// its size, its modification time and its status-change time. The system
// sets the change time at every write, and no program can set it back, so
// any change after the look shows in it: a look waits, at most a tick of the
// file system's clock, until that clock has passed the file's last change.
// Where the clock stays behind the file (a clock set back, a network file
// system), `digest` holds a digest of every byte instead; otherwise it is 0.
struct FileVersion {
  bool present = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;
  std::uint64_t digest = 0;
  friend bool operator==(const FileVersion&, const FileVersion&) = default;
};

// A save file looked up in the game folder and open for reading. Failure 53
// when the name finds no file or is refused (the message says why). Closed
// when the object goes.
class SaveFile {
 public:
  explicit SaveFile(const std::string& name);

  // n bytes from `offset`; bytes at or beyond the end of the file read as 0.
  std::string ReadAt(std::int64_t offset, std::size_t n);
  // The file as it is now.
  FileVersion Version();
  // The file for messages: the game folder and the name as found.
  const std::string& Shown() const { return shown_; }

 private:
  std::string shown_;
  UniqueFd fd_;
};

// The file `name` finds now; `present` is false when it finds none.
FileVersion CurrentVersion(const std::string& name);

// Bytes to put at an offset of a save file.
struct Patch {
  std::int64_t offset = 0;
  std::string bytes;
};

// A save that did not happen. The file is as it was (but for Torn), so the
// values may be kept and the save tried again; the message names the file
// and says why in English.
class SaveFailure : public core::RuntimeFailure {
 public:
  enum class Why {
    DiskFull,   // no room on the disk (code 61)
    SizeLimit,  // a file-size limit (code 61)
    ReadOnly,   // the file or its folder may not be written (code 70)
    Locked,     // another program kept saving the file
    Declined,   // a question of the save was answered No
    Gone,       // the file is no longer there
    Torn,       // a write failed and so did putting the old bytes back; the journal does at the next start
    Other,      // any other error of the file system (code 75)
  };
  SaveFailure(Why why, int code, const std::string& what) : core::RuntimeFailure(code, what), why_(why) {}
  Why why() const { return why_; }

 private:
  Why why_;
};

// The questions a save may ask before it goes on (Y/N). `detail` says, in
// English, which file and why.
enum class Question {
  WithoutJournal,  // the file is written in place and no undo journal can be kept beside it
  WithoutBackup,   // NAME.bak cannot be made
};
using Asker = std::function<bool(Question, const std::string& detail)>;
// Who answers them: by default every question is answered No.
void SetAsker(Asker ask);

// Holds the lock of the save file `name`, which every save of this module
// takes, from construction until the object goes: for a reading and the
// save that follows it. Waits up to LockWaitMs for another program's save;
// SaveFailure (Locked) after that, failure 53 when the name finds no file.
class SaveLock {
 public:
  explicit SaveLock(const std::string& name);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  std::string key_;
};

// Writes the patches, in order, into the save file `name` as one
// transaction under its lock, and returns the file's version as saved.
// When every patch puts back the bytes already there, nothing is written. Where the name can be replaced (its own
// folder is writable, the file has no other hard link and the name is no symlink), a copy beside it is patched, flushed
// to disk and renamed over it; elsewhere the file is patched in place, the bytes it overwrites kept first in an undo
// journal beside it (asking first where none can be kept), and put back if a write fails. Before the first save of a
// file in a run, and while backups are on, the file as it was is kept as NAME.bak (asking whether to go on without it
// when NAME.bak cannot be made). SaveFailure when the save does not happen; the failure code is that of the system
// error (61 for a full disk or a file-size limit, 70 for a read-only file).
//
// `finish`, when given, is asked inside the transaction for more patches,
// which go in after the others: it reads the file as the others leave it
// (FinalBytes), so that what depends on the final bytes, a checksum, is
// worked out from them.
using FinalBytes = std::function<std::string(std::int64_t offset, std::size_t n)>;
using Finisher = std::function<std::vector<Patch>(const FinalBytes&)>;
FileVersion SavePatches(const std::string& name, const std::vector<Patch>& patches, const Finisher& finish = {});
// The same, only while the file is still the version `expected`: looked at
// under the lock before anything is written and again right before the new
// version takes the name. Nothing when it is not.
std::optional<FileVersion> SavePatchesIfUnchanged(const std::string& name, const std::vector<Patch>& patches,
                                                  const FileVersion& expected, const Finisher& finish = {});

// Writes `bytes` over the game folder's definition file from its start, as
// SavePatches saves a save file: one transaction under its lock, with
// NAME.bak kept before its first change in the run. The bytes must be at
// least as long as the file (a definition the program changes only grows).
// The definition is looked up as a save file is, so one that is a symlink
// leading out of the game folder is refused (SaveFailure, Gone) and never
// written through.
FileVersion SaveDefinition(const std::string& bytes);

// Lays `patches` over `bytes`, which were read from `offset`: each byte
// that a patch covers becomes the patch's, later patches on top.
void LayOver(std::string& bytes, std::int64_t offset, const std::vector<Patch>& patches);

// What saves of the files `names` cut short left beside them: an undo
// journal puts its old bytes back, a temporary file is removed; each said
// on standard error. Files another program is saving are left alone.
// Returns the lines said.
std::vector<std::string> RecoverInterruptedSaves(const std::vector<std::string>& names);

// Puts the backup `leaf` beside the save file `name` (storage/backups.h)
// back in its place as one transaction, after the backups the policy keeps
// of the file as it is now, so that a restore can be undone in its turn.
// Failure 53 when either file is missing; where the file cannot be replaced
// (see SavePatches) it is not written and the failure says why.
FileVersion RestoreBackup(const std::string& name, const std::string& leaf);

}  // namespace storage
