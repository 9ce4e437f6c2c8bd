// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/folder_changes.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include "core/runtime.h"
#include "storage/faults.h"
#include "storage/files.h"

namespace storage {
namespace {

// The names of the entries of a folder, "." and ".." left out.
std::vector<std::string> Entries(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) {
    const int error = errno;
    core::Fail(FailureCodeForErrno(error), folder + ": cannot list the folder: " + std::strerror(error));
  }
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(dir);
  return names;
}

// Modification times this close to a look may still change within their
// tick after it: two seconds covers the coarsest clocks file systems keep.
constexpr std::int64_t CoarseClockNs = 2'000'000'000;

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

std::int64_t Now() {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

}  // namespace

// With seen_ still empty every regular file is read and counts as new; that list is dropped and
// only the record kept.
FolderChanges::FolderChanges(std::string folder) : folder_(std::move(folder)) { Changed(); }

std::vector<std::string> FolderChanges::ChangedByProgram() {
  if (faults::ChangingCalls() == changingCalls_) return {};
  return Changed();
}

std::vector<std::string> FolderChanges::Changed() {
  // Taken before the listing, so a file modified during the look is not older than lastLook_.
  // After a look at 10 s, a file stamped 9 s is read again next time, one stamped 7 s is not.
  const std::int64_t look = Now();
  changingCalls_ = faults::ChangingCalls();
  std::map<std::string, Seen> now;
  std::vector<std::string> changed;
  for (const std::string& name : Entries(folder_)) {
    const std::string path = folder_ + "/" + name;
    struct stat st {};
    // Also passes over an entry that vanished after the listing or a symlink that leads nowhere.
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    Seen seen{st.st_size, Nanoseconds(st.st_mtim), {}};
    const auto before = seen_.find(name);
    if (before != seen_.end() && before->second.size == seen.size && before->second.modified == seen.modified &&
        seen.modified < lastLook_ - CoarseClockNs) {
      // The content can be moved out because seen_ is replaced as a whole at the end.
      seen.content = std::move(before->second.content);
    } else {
      seen.content = ReadWholeFile(path);
      // A file with a new time but the same bytes is not reported.
      if (before == seen_.end() || before->second.content != seen.content) changed.push_back(name);
    }
    now.emplace(name, std::move(seen));
  }
  // Names no longer in the folder drop out here without being reported; one that returns later
  // counts as new.
  seen_ = std::move(now);
  lastLook_ = look;
  std::sort(changed.begin(), changed.end());
  return changed;
}

}  // namespace storage
