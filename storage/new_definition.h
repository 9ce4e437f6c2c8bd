// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A first definition file written into a folder that has none: made in full
// and flushed under no name, then given the name ZARN.CFG in one step that
// fails where anything, even a dangling symlink, holds the name already. So
// no definition is ever replaced, no link is followed out of the folder,
// and a write that fails leaves nothing behind.
#include <string>
#include <string_view>

namespace storage {

struct Created {
  // 0 when the file was written; EEXIST when a definition (ZARN.CFG in any
  // case, or any file under that name) is there already and nothing was
  // written; otherwise the errno of the step that failed.
  int error = 0;
  // Why not, in English, naming the folder; empty when written.
  std::string message;
};

// Writes `bytes` as DefinitionName into `folder`, with the permission bits
// of a new file (0666 less the umask).
Created CreateDefinitionFile(const std::string& folder, std::string_view bytes);

}  // namespace storage
