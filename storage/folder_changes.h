// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Which files of one folder have changed since the last look: for a copy of
// a game folder whose changed files must go back where they came from (the
// page keeps the folder it opened in memory and writes changes back).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace storage {

class FolderChanges {
 public:
  // Takes the first look at the regular files directly in `folder`.
  explicit FolderChanges(std::string folder);

  // The names of the regular files whose content differs from the last
  // look, or that are new since then, in name order; takes a new look.
  // A file whose size and modification time are as before is not read,
  // unless that time was recent at the last look: file systems with a
  // coarse clock (whole seconds) give a file rewritten within the same
  // tick the same time.
  std::vector<std::string> Changed();
  // Changed() for what this program itself may have changed: when it has
  // changed no file since the last look (storage::faults::ChangingCalls),
  // nothing, without a look at the folder. A file put into the folder from
  // outside meanwhile is then seen at the next look, as a change of the
  // program's, so whoever puts one there takes a look (Changed) after it.
  std::vector<std::string> ChangedByProgram();

  const std::string& Folder() const { return folder_; }

 private:
  struct Seen {
    std::int64_t size = -1;
    std::int64_t modified = -1;  // nanoseconds
    std::string content;
  };
  std::string folder_;
  std::map<std::string, Seen> seen_;
  std::int64_t lastLook_ = 0;  // nanoseconds since the epoch
  long changingCalls_ = 0;     // ChangingCalls() at the last look
};

}  // namespace storage
