// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <random>
#include <system_error>
#include <utility>

#include "core/runtime.h"
#include "storage/backups.h"
#include "storage/digest.h"
#include "storage/faults.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/located.h"

#ifdef __EMSCRIPTEN__
// Emscripten's C library declares copy_file_range but does not have it;
// saving then copies through memory, as on any system without it.
extern "C" ssize_t copy_file_range(int, off_t*, int, off_t*, size_t, unsigned) {
  errno = ENOSYS;
  return -1;
}
#endif

namespace storage {
namespace {

using faults::Kind;

constexpr std::size_t ChunkSize = 1 << 20;

[[noreturn]] void FailFile(const std::string& shown, const std::string& doing, int error) {
  core::Fail(FailureCodeForErrno(error), shown + ": cannot " + doing + ": " + std::strerror(error));
}

// A save or restore that failed with the system error `code` and left the
// file as it was; a full disk and a file-size limit are failure 61.
[[noreturn]] void FailUnchanged(const std::string& shown, const std::string& what, int code) {
  core::Fail(code == ENOSPC || code == EFBIG || code == EDQUOT ? core::DiskFull : FailureCodeForErrno(code),
             shown + ": " + what + ", the file is as it was: " + std::strerror(code));
}

// A system call of `kind` that may be made to fail by a test: returns -1
// with errno set to the injected error, or what the call returns.
template <typename Call>
auto Checked(Kind kind, Call call) -> decltype(call()) {
  if (const int error = faults::Inject(kind)) {
    errno = error;
    return -1;
  }
  return call();
}

void WriteAll(int fd, const char* bytes, std::size_t n, std::int64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t put = Checked(Kind::Write, [&] {
      return ::pwrite(fd, bytes + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) throw std::system_error(errno, std::generic_category());
    if (put == 0) throw std::system_error(ENOSPC, std::generic_category());
    done += static_cast<std::size_t>(put);
  }
}

std::string ReadSome(int fd, std::int64_t offset, std::size_t n) {
  std::string bytes(n, '\0');
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = Checked(Kind::Read, [&] {
      return ::pread(fd, bytes.data() + done, n - done, static_cast<off_t>(offset + static_cast<std::int64_t>(done)));
    });
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::system_error(errno, std::generic_category());
    if (got == 0) break;  // the end of the file: the rest stays zero
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

void Sync(int fd) {
  if (Checked(Kind::Sync, [&] { return ::fsync(fd); }) != 0) throw std::system_error(errno, std::generic_category());
}

// The next stretch of data of a file of `size` bytes at or after offset
// `from`, as [start, end); none when only a hole is left. Where the system
// cannot seek to data and holes (the page's in-memory file system) the
// rest of the file is one stretch.
std::optional<std::pair<off_t, off_t>> DataStretch(int fd, std::int64_t from, std::int64_t size) {
  off_t start = static_cast<off_t>(from);
  off_t end = static_cast<off_t>(size);
#ifdef SEEK_DATA
  start = ::lseek(fd, static_cast<off_t>(from), SEEK_DATA);
  if (start < 0 && errno == ENXIO) return std::nullopt;
  if (start < 0) start = static_cast<off_t>(from);
  end = ::lseek(fd, start, SEEK_HOLE);
  if (end < 0 || end > size) end = static_cast<off_t>(size);
#else
  (void)fd;
#endif
  return std::pair{start, end};
}

FileVersion VersionOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw std::system_error(errno, std::generic_category());
  FileVersion version;
  version.present = true;
  version.device = st.st_dev;
  version.inode = st.st_ino;
  version.size = st.st_size;
  version.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  // The bytes of the file's data, each stretch with its offset; the holes
  // of a sparse file read as zeros and are skipped, not read.
  Digest digest;
  std::string chunk(ChunkSize, '\0');
  for (std::int64_t data = 0; data < st.st_size;) {
    const auto stretch = DataStretch(fd, data, st.st_size);
    if (!stretch) break;
    const off_t start = stretch->first, end = stretch->second;
    const std::int64_t at = start;
    digest.Add(reinterpret_cast<const char*>(&at), sizeof at);
    for (off_t offset = start; offset < end;) {
      const std::size_t want = static_cast<std::size_t>(std::min<off_t>(end - offset, ChunkSize));
      const ssize_t got =
          Checked(Kind::Read, [&] { return ::pread(fd, chunk.data(), want, static_cast<off_t>(offset)); });
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) throw std::system_error(errno, std::generic_category());
      if (got == 0) break;
      digest.Add(chunk.data(), static_cast<std::size_t>(got));
      offset += got;
    }
    data = end;
  }
  version.digest = digest.Value();
  return version;
}

// Copies `size` bytes of `from` into the empty file `to`, leaving the holes
// of a sparse file as holes.
void CopyContent(int from, int to, std::int64_t size) {
  std::int64_t data = 0;
  while (data < size) {
    const auto stretch = DataStretch(from, data, size);
    if (!stretch) break;
    const off_t start = stretch->first, end = stretch->second;
    for (off_t in = start, out = start; in < end;) {
      const ssize_t copied = Checked(
          Kind::Copy, [&] { return ::copy_file_range(from, &in, to, &out, static_cast<std::size_t>(end - in), 0); });
      if (copied < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
        // No copy inside the kernel here: through memory instead.
        const std::string chunk = ReadSome(from, in, static_cast<std::size_t>(std::min<off_t>(end - in, ChunkSize)));
        WriteAll(to, chunk.data(), chunk.size(), in);
        in += static_cast<off_t>(chunk.size());
        out = in;
        continue;
      }
      if (copied < 0 && errno == EINTR) continue;
      if (copied < 0) throw std::system_error(errno, std::generic_category());
      if (copied == 0) throw std::system_error(EIO, std::generic_category());  // the file shrank meanwhile
    }
    data = end;
  }
  if (Checked(Kind::Write, [&] { return ::ftruncate(to, static_cast<off_t>(size)); }) != 0) {
    throw std::system_error(errno, std::generic_category());
  }
}

void ApplyPatches(int fd, const std::vector<storage::Patch>& patches) {
  for (const storage::Patch& patch : patches) WriteAll(fd, patch.bytes.data(), patch.bytes.size(), patch.offset);
}

// Gives the new file the original's owner and group where the process may,
// then its permissions (after the owner: a change of owner clears the set-id
// bits), then its extended attributes (access control lists among them)
// where the file system keeps them.
void KeepAttributes(int from, int to, const struct stat& original) {
  if (::fchown(to, original.st_uid, original.st_gid) != 0 &&
      ::fchown(to, static_cast<uid_t>(-1), original.st_gid) != 0) {
    // Neither may be given away: the new file stays the process's own.
  }
  if (Checked(Kind::Metadata, [&] { return ::fchmod(to, original.st_mode & 07777); }) != 0) {
    throw std::system_error(errno, std::generic_category());
  }
#ifdef __linux__
  const ssize_t length = ::flistxattr(from, nullptr, 0);
  if (length <= 0) return;
  std::string names(static_cast<std::size_t>(length), '\0');
  names.resize(static_cast<std::size_t>(std::max<ssize_t>(0, ::flistxattr(from, names.data(), names.size()))));
  for (std::size_t at = 0; at < names.size(); at += std::strlen(names.c_str() + at) + 1) {
    const char* name = names.c_str() + at;
    const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
    if (size < 0) continue;
    std::string value(static_cast<std::size_t>(size), '\0');
    if (::fgetxattr(from, name, value.data(), value.size()) != size) continue;
    // Attributes the process may not set (trusted.*, security.* of others)
    // stay behind, as the owner does.
    ::fsetxattr(to, name, value.data(), value.size(), 0);
  }
#else
  (void)from;
#endif
}

// A new file beside `leaf` in `dir`, with a name no other file has; -1 with
// errno when the folder takes no new file.
int CreateTemporary(int dir, const std::string& leaf, std::string& name) {
  static std::mt19937_64 random{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    name = "." + leaf + "." + suffix + ".tmp";
    const int fd = Checked(Kind::Open, [&] {
      return ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    });
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

void SyncFolder(int dir) {
  // The folder may be held for lookups only; syncing needs it open for reading.
  UniqueFd readable(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  Sync(readable.valid() ? readable.get() : dir);
}

// Builds `target` in `dir` as a copy of `from` with the patches in, flushed,
// and renames it over `target`. Returns the new file's version, or false in
// `created` (nothing changed) when the folder takes no new file.
bool ReplaceWithPatchedCopy(int dir, const std::string& target, int from, const struct stat& original,
                            const std::vector<storage::Patch>& patches, FileVersion* version) {
  std::string temporary;
  UniqueFd to(CreateTemporary(dir, target, temporary));
  if (!to.valid()) {
    if (RefusesNewFiles(errno)) return false;
    throw std::system_error(errno, std::generic_category());
  }
  try {
    CopyContent(from, to.get(), original.st_size);
    ApplyPatches(to.get(), patches);
    KeepAttributes(from, to.get(), original);
    Sync(to.get());
    if (version != nullptr) *version = VersionOf(to.get());
    if (Checked(Kind::Rename, [&] { return ::renameat(dir, temporary.c_str(), dir, target.c_str()); }) != 0) {
      throw std::system_error(errno, std::generic_category());
    }
  } catch (...) {
    ::unlinkat(dir, temporary.c_str(), 0);
    throw;
  }
  // The new file is in place and on disk; only its name may not be yet. The
  // save is done, so a failure here is said, not treated as a failed save.
  try {
    SyncFolder(dir);
  } catch (const std::system_error& error) {
    SayOnce("sync folder", "the folder of " + target + " could not be flushed to disk: " + error.code().message());
  }
  return true;
}

// Patches the file in place. The bytes under every patch and the old size
// are kept in memory first, so that a failed write can be undone.
FileVersion PatchInPlace(int fd, const struct stat& original, const std::vector<storage::Patch>& patches,
                         const std::string& shown) {
  std::vector<storage::Patch> undo;
  undo.reserve(patches.size());
  std::int64_t end = original.st_size;
  for (const storage::Patch& patch : patches) {
    undo.push_back({patch.offset, ReadSome(fd, patch.offset, patch.bytes.size())});
    end = std::max<std::int64_t>(end, patch.offset + static_cast<std::int64_t>(patch.bytes.size()));
  }
  try {
    // Room for the growth first, so that a full disk shows before any byte changes.
    if (end > original.st_size) {
      const int error = Checked(Kind::Write, [&] {
        return ::posix_fallocate(fd, static_cast<off_t>(original.st_size), static_cast<off_t>(end - original.st_size));
      });
      if (error != 0 && error != EOPNOTSUPP && error != EINVAL) throw std::system_error(error, std::generic_category());
    }
    ApplyPatches(fd, patches);
    Sync(fd);
    return VersionOf(fd);
  } catch (const std::system_error&) {
    try {
      // Last patch first, so that where patches overlap the oldest bytes win.
      for (std::size_t k = undo.size(); k-- > 0;)
        WriteAll(fd, undo[k].bytes.data(), undo[k].bytes.size(), undo[k].offset);
      if (::ftruncate(fd, original.st_size) != 0) throw std::system_error(errno, std::generic_category());
      ::fsync(fd);
    } catch (const std::system_error& again) {
      SayOnce("undo " + shown, shown + ": the failed save could not be undone (" + again.code().message() +
                                   "); the backup NAME.bak holds the file as it was");
    }
    throw;
  }
}

// The backups the policy keeps of the file as it is (storage/backups.h).
// Returns false when the folder takes no new file.
bool MakeBackups(const Located& where, int fd, const struct stat& original) {
  return KeepBackups(where, [&](const std::string& leaf) {
    return ReplaceWithPatchedCopy(where.dir.get(), leaf, fd, original, {}, nullptr);
  });
}

void IgnoreFileSizeSignal() {
  // Past a file-size limit a write then fails with EFBIG, which the save
  // reports as a full disk, instead of the signal ending the program.
  static const bool done = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)done;
}

}  // namespace

SaveFile::SaveFile(const std::string& name) {
  Located where;
  const Lookup found = Locate(name, where);
  if (found.found != Found::Yes) {
    if (found.found == Found::Refused)
      SayOnce("refused " + name, "save file \"" + name + "\" refused: " + found.reason);
    core::Fail(core::FileNotFound, name + ": cannot open: " + found.reason);
  }
  shown_ = where.shown;
  fd_ = UniqueFd(OpenLocated(where, O_RDONLY));
  if (!fd_.valid()) FailFile(shown_, "open", errno);
}

std::string SaveFile::ReadAt(std::int64_t offset, std::size_t n) {
  try {
    return ReadSome(fd_.get(), offset, n);
  } catch (const std::system_error& error) {
    FailFile(shown_, "read", error.code().value());
  }
}

FileVersion SaveFile::Version() {
  try {
    return VersionOf(fd_.get());
  } catch (const std::system_error& error) {
    FailFile(shown_, "read", error.code().value());
  }
}

FileVersion CurrentVersion(const std::string& name) {
  Located where;
  if (Locate(name, where).found != Found::Yes) return {};
  UniqueFd fd(OpenLocated(where, O_RDONLY));
  if (!fd.valid()) return {};
  try {
    return VersionOf(fd.get());
  } catch (const std::system_error& error) {
    FailFile(where.shown, "read", error.code().value());
  }
}

FileVersion SavePatches(const std::string& name, const std::vector<storage::Patch>& patches) {
  IgnoreFileSizeSignal();
  Located where;
  const Lookup found = Locate(name, where);
  if (found.found != Found::Yes) core::Fail(core::FileNotFound, name + ": cannot save: " + found.reason);
  const std::string& shown = where.shown;
  UniqueFd fd(OpenLocated(where, O_RDWR));
  if (!fd.valid()) {
    const int error = errno;
    if (RefusesNewFiles(error)) {
      core::Fail(core::PermissionDenied, shown + ": cannot write (the file is read-only): " + std::strerror(error));
    }
    FailFile(shown, "open for writing", error);
  }
  struct stat original {};
  if (::fstat(fd.get(), &original) != 0) FailFile(shown, "look at", errno);

  try {
    const bool folderTakesFiles = MakeBackups(where, fd.get(), original);
    FileVersion version;
    const bool replaceable = original.st_nlink == 1 && !where.viaSymlink;
    if (replaceable && folderTakesFiles &&
        ReplaceWithPatchedCopy(where.dir.get(), where.leaf, fd.get(), original, patches, &version)) {
      return version;
    }
    if (replaceable || !folderTakesFiles) {
      // The user asked for the save: in a folder that takes no new file (a
      // read-only folder) it is written in place, without a backup.
      SayOnce("in place " + shown, shown + ": its folder takes no new file, so the file is written in place" +
                                       (BackupsOn() ? " and no backup " + where.leaf + ".bak is made" : ""));
    }
    return PatchInPlace(fd.get(), original, patches, shown);
  } catch (const std::system_error& error) {
    FailUnchanged(shown, "not saved", error.code().value());
  }
}

FileVersion RestoreBackup(const std::string& name, const std::string& leaf) {
  Located where;
  const Lookup found = Locate(name, where);
  if (found.found != Found::Yes) core::Fail(core::FileNotFound, name + ": cannot restore: " + found.reason);
  const std::string& shown = where.shown;
  UniqueFd backup(::openat(where.dir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  struct stat kept {};
  if (!backup.valid() || ::fstat(backup.get(), &kept) != 0 || !S_ISREG(kept.st_mode)) {
    core::Fail(core::FileNotFound, shown + ": no backup " + leaf + " beside it");
  }
  if (where.st.st_nlink != 1 || where.viaSymlink) {
    core::Fail(core::PermissionDenied, shown + ": not restored: it has other links or is a symlink");
  }
  UniqueFd fd(OpenLocated(where, O_RDONLY));
  if (!fd.valid()) FailFile(shown, "open", errno);
  try {
    FileVersion version;
    if (MakeBackups(where, fd.get(), where.st) &&
        ReplaceWithPatchedCopy(where.dir.get(), where.leaf, backup.get(), kept, {}, &version)) {
      return version;
    }
    core::Fail(core::PermissionDenied, shown + ": not restored: its folder takes no new file");
  } catch (const std::system_error& error) {
    FailUnchanged(shown, "not restored", error.code().value());
  }
}

}  // namespace storage
