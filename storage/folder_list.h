// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The entries of a folder on the user's disk, for choosing a game folder:
// its folders and its regular files (symlinks followed), nothing else.
#include <cstddef>
#include <string>
#include <vector>

namespace storage {

struct FolderEntry {
  std::string name;
  bool folder = false;  // else a regular file
};

struct FolderListing {
  std::vector<FolderEntry> entries;  // in byte order of their names
  // Why the folder could not be read, in English; empty when it could.
  std::string error;
  // The folder's names can be read, but not looked into (it may be read and
  // not searched): what they are is unknown, so none is listed, and `error`
  // says why.
  bool unsearchable = false;
};

// The folders and regular files in `path`, "." and ".." left out.
FolderListing ListFolder(const std::string& path);

// Why the folder `path` cannot be opened for listing, in English as
// ListFolder says it; empty when it can. Nothing is read from it.
std::string FolderOpenError(const std::string& path);

// Up to `n` bytes from the start of the regular file `name` in the folder
// `path` (symlinks followed), for telling what it holds; "" when it cannot
// be read.
std::string FirstBytes(const std::string& path, const std::string& name, std::size_t n);

}  // namespace storage
