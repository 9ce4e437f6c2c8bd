// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/folder_list.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/faults.h"

namespace storage {
namespace {

// Closes the folder stream when it goes.
struct FolderStream {
  DIR* dir;
  ~FolderStream() {
    if (dir != nullptr) ::closedir(dir);
  }
};

// The folder `path` open for listing; none, and `error` says why, when it
// cannot be opened.
DIR* OpenFolderStream(const std::string& path, std::string& error) {
  const int injected = faults::Inject(faults::Kind::Open);
  DIR* dir = injected == 0 ? ::opendir(path.c_str()) : nullptr;
  if (dir == nullptr) error = path + ": " + std::strerror(injected != 0 ? injected : errno);
  return dir;
}

// Whether the names in the open folder can be looked up, which takes the
// right to search it besides the right to read it.
bool Searchable(int fd) { return ::faccessat(fd, ".", X_OK, 0) == 0 || errno != EACCES; }

}  // namespace

std::string FolderOpenError(const std::string& path) {
  std::string error;
  const FolderStream stream{OpenFolderStream(path, error)};
  return error;
}

FolderListing ListFolder(const std::string& path) {
  FolderListing listing;
  const FolderStream stream{OpenFolderStream(path, listing.error)};
  if (stream.dir == nullptr) return listing;
  int error = 0;
  const int fd = ::dirfd(stream.dir);
  if (!Searchable(fd)) {
    listing.unsearchable = true;
    listing.error = path + ": its names can be read, but not looked into (no search permission)";
    return listing;
  }
  for (;;) {
    errno = 0;
    error = faults::Inject(faults::Kind::Read);
    const dirent* entry = error == 0 ? ::readdir(stream.dir) : nullptr;
    if (entry == nullptr) {
      if (error == 0) error = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    // Where the folder says what an entry is, it may say so for the link
    // and not its target; ask the file system in every case.
    struct stat st {};
    if (::fstatat(fd, name.c_str(), &st, 0) != 0) continue;
    if (S_ISDIR(st.st_mode) || S_ISREG(st.st_mode)) listing.entries.push_back({name, S_ISDIR(st.st_mode)});
  }
  if (error != 0) {
    listing.entries.clear();
    listing.error = path + ": " + std::strerror(error);
    return listing;
  }
  std::sort(listing.entries.begin(), listing.entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  return listing;
}

std::string FirstBytes(const std::string& path, const std::string& name, std::size_t n) {
  // Not a fault point: nothing is changed, and a file that cannot be read
  // is only left unread.
  const int fd = ::open((path + "/" + name).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return "";
  std::string bytes(n, '\0');
  struct stat st {};
  const ssize_t got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, bytes.data(), n) : -1;
  ::close(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

}  // namespace storage
