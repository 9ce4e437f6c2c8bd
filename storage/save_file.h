// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Save files inside the game folder: reading values at byte offsets, telling
// whether a file changed since it was read, and saving as one transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "storage/unique_fd.h"

namespace storage {

// A save may make its file longer by at most this many bytes.
inline constexpr std::int64_t GrowthLimit = 1024 * 1024;

// What a save file was when it was looked at: which file (device and inode),
// its size, its modification time and a digest of all its bytes.
struct FileVersion {
  bool present = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;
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
  // The file as it is now, digest included (reads the whole file).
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

// Writes the patches, in order, into the save file `name` as one
// transaction, and returns the file's version as saved. Where the name can
// be replaced (its own folder is writable, the file has no other hard link
// and the name is no symlink), a copy beside it is patched, flushed to disk
// and renamed over it; elsewhere the file is patched in place, every patched
// range put back as it was if a write fails. Before the first save of a file
// in a run, and while backups are on, the file as it was is kept as
// NAME.bak. On failure the file is as it was and no temporary file is left;
// the failure code is that of the system error (61 for a full disk or a
// file-size limit, 70 for a read-only file).
FileVersion SavePatches(const std::string& name, const std::vector<Patch>& patches);

// Puts the backup `leaf` beside the save file `name` (storage/backups.h)
// back in its place as one transaction, after the backups the policy keeps
// of the file as it is now, so that a restore can be undone in its turn.
// Failure 53 when either file is missing; where the file cannot be replaced
// (see SavePatches) it is not written and the failure says why.
FileVersion RestoreBackup(const std::string& name, const std::string& leaf);

}  // namespace storage
