// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/new_definition.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "storage/game_folder.h"
#include "storage/io.h"
#include "storage/located.h"
#include "storage/recovery.h"

namespace storage {
namespace {

using faults::Kind;

// The umask, which can only be read by setting it.
mode_t NewFileMode() {
  const mode_t mask = ::umask(022);
  ::umask(mask);
  return 0666 & ~mask;
}

bool HasDefinition(int dir) {
  return !NamesIn(dir, [](const char* name) { return IsDefinitionName(name); }).empty();
}

// Gives the written temporary the definition's name; EEXIST when the name is
// taken. A named temporary is linked and its own name removed.
int Link(int dir, const Temporary& temporary) {
  if (!temporary.name.empty()) {
    const int done =
        Checked(Kind::Rename, [&] { return ::linkat(dir, temporary.name.c_str(), dir, DefinitionName, 0); });
    const int error = done == 0 ? 0 : errno;
    ::unlinkat(dir, temporary.name.c_str(), 0);
    return error;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(temporary.fd.get());
  int done =
      Checked(Kind::Rename, [&] { return ::linkat(AT_FDCWD, self.c_str(), dir, DefinitionName, AT_SYMLINK_FOLLOW); });
#ifdef AT_EMPTY_PATH
  if (done != 0 && errno == ENOENT) done = ::linkat(temporary.fd.get(), "", dir, DefinitionName, AT_EMPTY_PATH);
#endif
  return done == 0 ? 0 : errno;
}

Created Refused(const std::string& folder, int error) {
  if (error == EEXIST) return {error, folder + " has a definition already; it is left as it is"};
  return {error, folder + "/" + DefinitionName + ": cannot write: " + std::strerror(error)};
}

}  // namespace

Created CreateDefinitionFile(const std::string& folder, std::string_view bytes) {
  const UniqueFd dir(Checked(Kind::Open, [&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!dir.valid()) return Refused(folder, errno);
  if (HasDefinition(dir.get())) return Refused(folder, EEXIST);
  Temporary temporary = CreateTemporary(dir.get());
  if (!temporary.fd.valid()) return Refused(folder, errno);
  try {
    WriteAll(temporary.fd.get(), bytes.data(), bytes.size(), 0);
    if (Checked(Kind::Metadata, [&] { return ::fchmod(temporary.fd.get(), NewFileMode()); }) != 0) ThrowErrno();
    Sync(temporary.fd.get());
  } catch (const std::system_error& failure) {
    if (!temporary.name.empty()) ::unlinkat(dir.get(), temporary.name.c_str(), 0);
    return Refused(folder, failure.code().value());
  }
  if (const int error = Link(dir.get(), temporary)) return Refused(folder, error);
  // The file is there under its name now. A folder that cannot be flushed
  // may lose the name in a crash, which leaves the folder as it was before:
  // the definition counts as written.
  try {
    SyncFolder(dir.get());
  } catch (const std::system_error&) {
  }
  return {};
}

}  // namespace storage
