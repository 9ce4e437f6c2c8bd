// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef __linux__
#include <sys/xattr.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

#include "storage/backups.h"
#include "storage/digest.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/io.h"
#include "storage/located.h"
#include "storage/recovery.h"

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
// A look at a file waits at most this long for the clock to pass its last change.
constexpr auto ClockWait = std::chrono::milliseconds(50);

[[noreturn]] void FailFile(const std::string& shown, const std::string& doing, int error) {
  core::Fail(FailureCodeForErrno(error), shown + ": cannot " + doing + ": " + std::strerror(error));
}

SaveFailure::Why WhyOf(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return SaveFailure::Why::DiskFull;
    case EFBIG:
      return SaveFailure::Why::SizeLimit;
    case EACCES:
    case EPERM:
    case EROFS:
      return SaveFailure::Why::ReadOnly;
    case ENOENT:
    case ESTALE:
      return SaveFailure::Why::Gone;
    default:
      return SaveFailure::Why::Other;
  }
}

[[noreturn]] void FailSave(const std::string& shown, const std::string& what, int error) {
  throw SaveFailure(WhyOf(error), FailureCodeForErrno(error), shown + ": " + what + ": " + std::strerror(error));
}

// The failure of the step that gives the new file its name, told apart
// from the others: for a backup, it says that NAME.bak cannot serve.
struct NameRefused : std::system_error {
  explicit NameRefused(int error) : std::system_error(error, std::generic_category()) {}
};

Asker& Answerer() {
  static Asker ask;
  return ask;
}

bool Ask(Question question, const std::string& detail) {
  SayOnce("ask " + detail, detail);
  return Answerer() && Answerer()(question, detail);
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

// A digest of the file's data, each stretch with its offset; the holes of
// a sparse file read as zeros and are skipped, not read.
std::uint64_t DigestOf(int fd, std::int64_t size) {
  Digest digest;
  std::string chunk(ChunkSize, '\0');
  for (std::int64_t data = 0; data < size;) {
    const auto stretch = DataStretch(fd, data, size);
    if (!stretch) break;
    const std::int64_t at = stretch->first;
    digest.Add(reinterpret_cast<const char*>(&at), sizeof at);
    for (std::int64_t offset = stretch->first; offset < stretch->second;) {
      const auto want = static_cast<std::size_t>(std::min<std::int64_t>(stretch->second - offset, ChunkSize));
      const ssize_t got =
          Checked(Kind::Read, [&] { return ::pread(fd, chunk.data(), want, static_cast<off_t>(offset)); });
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) ThrowErrno();
      if (got == 0) break;
      digest.Add(chunk.data(), static_cast<std::size_t>(got));
      offset += got;
    }
    data = stretch->second;
  }
  // Never 0, which says that no digest was taken.
  return digest.Value() | 1;
}

std::int64_t Nanoseconds(const timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The clock the file system stamps changes with.
std::int64_t FileClockNow() {
  timespec now{};
#ifdef CLOCK_REALTIME_COARSE
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
#else
  ::clock_gettime(CLOCK_REALTIME, &now);
#endif
  return Nanoseconds(now);
}

FileVersion VersionFromStat(const struct stat& st) {
  FileVersion version;
  version.present = true;
  version.device = st.st_dev;
  version.inode = st.st_ino;
  version.size = st.st_size;
  version.modifiedNs = Nanoseconds(st.st_mtim);
  version.changedNs = Nanoseconds(st.st_ctim);
  return version;
}

// The file as it is now, for later comparison (see FileVersion).
FileVersion Look(int fd) {
  struct stat st {};
  StatOf(fd, st);
  const std::int64_t changed = Nanoseconds(st.st_ctim);
  const auto deadline = std::chrono::steady_clock::now() + ClockWait;
  while (FileClockNow() <= changed && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  StatOf(fd, st);
  FileVersion version = VersionFromStat(st);
  if (FileClockNow() <= Nanoseconds(st.st_ctim)) version.digest = DigestOf(fd, st.st_size);
  return version;
}

// Whether the open file is still the version `seen`, without waiting.
bool Unchanged(int fd, const FileVersion& seen) {
  struct stat st {};
  StatOf(fd, st);
  FileVersion now = VersionFromStat(st);
  if (seen.digest != 0) now.digest = DigestOf(fd, st.st_size);
  return now == seen;
}

// Whether `leaf` in `dir` still names the open file `fd`, and that file is
// still the version `seen`.
bool StillTheFile(int dir, const std::string& leaf, int fd, const FileVersion& seen) {
  struct stat named {};
  if (::fstatat(dir, leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return named.st_dev == seen.device && named.st_ino == seen.inode && Unchanged(fd, seen);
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
      if (copied < 0) ThrowErrno();
      if (copied == 0) ThrowErrno(EIO);  // the file shrank meanwhile
    }
    data = end;
  }
  if (Checked(Kind::Write, [&] { return ::ftruncate(to, static_cast<off_t>(size)); }) != 0) ThrowErrno();
}

void ApplyPatches(int fd, const std::vector<Patch>& patches) {
  for (const Patch& patch : patches) WriteAll(fd, patch.bytes.data(), patch.bytes.size(), patch.offset);
}

// Whether writing the patches would change a byte of the file: not when
// each puts back the bytes already there (zeros past the end count as
// there, so a save with no edits does not make the file longer).
bool ChangesAnything(int fd, const std::vector<Patch>& patches) {
  for (const Patch& patch : patches) {
    if (ReadSome(fd, patch.offset, patch.bytes.size()) != patch.bytes) return true;
  }
  return false;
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
  if (Checked(Kind::Metadata, [&] { return ::fchmod(to, original.st_mode & 07777); }) != 0) ThrowErrno();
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

enum class Replaced { Done, Changed, NoNewFile };

// The descriptor to look at a renamed temporary through. The page's
// in-memory file system finds an open file's status by the name it was
// opened under, which the rename took away, so there it is opened again by
// its new name (and kept open in `temporary` until the look is done).
int LookableAfterRename(int dir, const std::string& target, Temporary& temporary) {
#ifdef __EMSCRIPTEN__
  UniqueFd renamed(::openat(dir, target.c_str(), O_RDONLY | O_CLOEXEC));
  if (renamed.valid()) temporary.fd = std::move(renamed);
#else
  (void)dir;
  (void)target;
#endif
  return temporary.fd.get();
}

// A step right before a new version takes the file's name: the backups of
// the file it replaces. Returns true when it asked the user a question, so
// that the file must be looked at again.
using BeforeRename = std::function<bool()>;

// Builds `target` in `dir` as a copy of `from` with the patches in, flushed,
// and renames it over `target`, which must still name `from` as the version
// `seen` right before (unless `seen` is null), after `before` (unless it is
// empty). The new file is locked from its start, so that no other save takes
// it before this one is done.
Replaced ReplaceWithPatchedCopy(int dir, const std::string& target, int from, const struct stat& original,
                                const std::vector<Patch>& patches, const FileVersion* seen, FileVersion* version,
                                const BeforeRename& before) {
  Temporary temporary = CreateTemporary(dir);
  if (!temporary.fd.valid()) {
    if (RefusesNewFiles(errno)) return Replaced::NoNewFile;
    ThrowErrno();
  }
  const int to = temporary.fd.get();
  try {
    CopyContent(from, to, original.st_size);
    ApplyPatches(to, patches);
    KeepAttributes(from, to, original);
    Sync(to);
    NameTemporary(dir, temporary);
    const auto changed = [&] { return seen != nullptr && !StillTheFile(dir, target, from, *seen); };
    if (changed() || (before && before() && changed())) {
      ::unlinkat(dir, temporary.name.c_str(), 0);
      return Replaced::Changed;
    }
    if (Checked(Kind::Rename, [&] { return ::renameat(dir, temporary.name.c_str(), dir, target.c_str()); }) != 0) {
      throw NameRefused(errno);
    }
  } catch (...) {
    if (!temporary.name.empty()) ::unlinkat(dir, temporary.name.c_str(), 0);
    throw;
  }
  // The new file is in place and on disk; only its name may not be yet. The
  // save is done, so a failure here is said, not treated as a failed save.
  try {
    SyncFolder(dir);
  } catch (const std::system_error& error) {
    SayOnce("sync folder", "the folder of " + target + " could not be flushed to disk: " + error.code().message());
  }
  if (version != nullptr) *version = Look(LookableAfterRename(dir, target, temporary));
  return Replaced::Done;
}

// Puts the patched ranges back as they were after a failed write.
void Undo(int fd, const std::vector<Patch>& undo, std::int64_t size) {
  // Last patch first, so that where patches overlap the oldest bytes win.
  for (std::size_t k = undo.size(); k-- > 0;) WriteAll(fd, undo[k].bytes.data(), undo[k].bytes.size(), undo[k].offset);
  if (::ftruncate(fd, static_cast<off_t>(size)) != 0) ThrowErrno();
  Sync(fd);
}

struct Target {
  Located where;
  UniqueFd fd;  // open for reading and writing; its lock is this save's, unless a SaveLock of this process holds it
};

// Patches the file in place: the bytes under every patch and the old size
// go into the undo journal first (after a question where none can be
// kept), and a failed write puts them back.
// Nothing when the file is no longer the version `seen` once the journal
// is kept, right before the first byte is written.
std::optional<FileVersion> PatchInPlace(const Target& file, const struct stat& original,
                                        const std::vector<Patch>& patches, const FileVersion& seen) {
  const int fd = file.fd.get();
  const int dir = file.where.dir.get();
  const std::string& shown = file.where.shown;
  std::vector<Patch> undo;
  undo.reserve(patches.size());
  std::int64_t end = original.st_size;
  for (const Patch& patch : patches) {
    // Only the bytes inside the file: cutting it back to its old size undoes the rest.
    const std::int64_t inside =
        std::clamp<std::int64_t>(original.st_size - patch.offset, 0, static_cast<std::int64_t>(patch.bytes.size()));
    if (inside > 0) undo.push_back({patch.offset, ReadSome(fd, patch.offset, static_cast<std::size_t>(inside))});
    end = std::max<std::int64_t>(end, patch.offset + static_cast<std::int64_t>(patch.bytes.size()));
  }
  const bool journal = WriteJournal(dir, file.where.leaf, original, undo);
  if (!journal && !Ask(Question::WithoutJournal,
                       shown + ": its folder takes no new file, so no undo journal can be kept beside it: a crash "
                               "while it is written in place would leave it part old, part new")) {
    throw SaveFailure(SaveFailure::Why::Declined, core::PermissionDenied, shown + ": not saved (no undo journal)");
  }
  if (!Unchanged(fd, seen)) {
    if (journal) RemoveJournal(dir, file.where.leaf);
    return std::nullopt;
  }
  try {
    // Room for the growth first, so that a full disk shows before any byte changes.
    if (end > original.st_size) {
      const int error = Checked(Kind::Write, [&] {
        return ::posix_fallocate(fd, static_cast<off_t>(original.st_size), static_cast<off_t>(end - original.st_size));
      });
      if (error != 0 && error != EOPNOTSUPP && error != EINVAL) ThrowErrno(error);
    }
    ApplyPatches(fd, patches);
    Sync(fd);
  } catch (const std::system_error& error) {
    try {
      Undo(fd, undo, original.st_size);
    } catch (const std::system_error& again) {
      throw SaveFailure(SaveFailure::Why::Torn, FailureCodeForErrno(error.code().value()),
                        shown + ": a write failed (" + error.code().message() +
                            ") and so did putting the old bytes back (" + again.code().message() + "): " +
                            (journal ? "the file is part old, part new until the next start of zarnedit or zarn, "
                                       "which puts the old bytes back from the journal beside it"
                                     : "the file is part old, part new and there is no journal to undo it"));
    }
    if (journal) RemoveJournal(dir, file.where.leaf);
    throw;
  }
  if (journal) {
    try {
      RemoveJournal(dir, file.where.leaf);
    } catch (const std::system_error& error) {
      SayOnce("journal " + shown, shown + ": saved, but its undo journal could not be removed (" +
                                      error.code().message() + "); the next start puts the old bytes back");
    }
  }
  return Look(fd);
}

// Whether linkat's error says that the file system gives this file no
// further name (no hard links there, too many of them, no way to link an
// open file), so that a copy has to serve.
bool NoHardLink(int error) {
  return error == EPERM || error == EMLINK || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV ||
         error == ENOENT || error == EACCES;
}

// Gives the open file `fd` the backup name `name` beside it as one more hard
// link: the backup is then the old file itself, its bytes, times, owner and
// attributes, at the cost of no copy. For use only right before a new
// version replaces the file, so that nothing writes through either name
// afterwards. Flushed first, as a copy would be. A name that is taken
// already is replaced through a temporary name. False where the file system
// makes no such link.
bool LinkAsBackup(int dir, int fd, const std::string& name) {
  Sync(fd);
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (Checked(Kind::Rename, [&] { return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW); }) ==
      0) {
    return true;
  }
  if (errno != EEXIST && errno != ENOENT) {
    if (NoHardLink(errno)) return false;
    throw NameRefused(errno);
  }
  // The name is taken, or the open file cannot be linked by its path in /proc.
  std::string temporary;
  try {
    temporary = LinkUnderTemporaryName(dir, fd);
  } catch (const std::system_error& error) {
    if (NoHardLink(error.code().value())) return false;
    throw;
  }
  if (Checked(Kind::Rename, [&] { return ::renameat(dir, temporary.c_str(), dir, name.c_str()); }) != 0) {
    const int error = errno;
    ::unlinkat(dir, temporary.c_str(), 0);
    throw NameRefused(error);
  }
  return true;
}

// Makes `name` beside the file a copy of the open file `fd`, with its times.
// False when the folder takes no new file.
bool CopyAsBackup(int dir, int fd, const struct stat& original, const std::string& name) {
  if (ReplaceWithPatchedCopy(dir, name, fd, original, {}, nullptr, nullptr, {}) == Replaced::NoNewFile) return false;
  const std::array<timespec, 2> times{original.st_atim, original.st_mtim};
  ::utimensat(dir, name.c_str(), times.data(), AT_SYMLINK_NOFOLLOW);
  return true;
}

struct BackupsKept {
  bool folderTakesFiles = true;  // false when the folder took no new file
  bool asked = false;            // a question was asked
};

// The backups the policy keeps of the file as it is (storage/backups.h): hard
// links of it when a new version is about to replace it (`replaced`) and the
// file system has them, copies otherwise. A backup name that cannot take the
// backup (a folder of that name, an immutable file, a name too long) is
// named, and the save goes on without it only when the user says so. A
// version `seen` given is looked at again before that question, for the
// attempt to link the file changed its status.
BackupsKept MakeBackups(const Located& where, int fd, const struct stat& original, bool replaced,
                        FileVersion* seen = nullptr) {
  const int dir = where.dir.get();
  std::string leaf;
  try {
    return {KeepBackups(where,
                        [&](const std::string& name) {
                          leaf = name;
                          return (replaced && LinkAsBackup(dir, fd, name)) || CopyAsBackup(dir, fd, original, name);
                        }),
            false};
  } catch (const NameRefused& error) {
    const std::string shown = where.shown.substr(0, where.shown.size() - where.leaf.size()) + leaf;
    if (seen != nullptr) *seen = Look(fd);
    if (!Ask(Question::WithoutBackup, shown + ": cannot keep the backup there: " + error.code().message() + "; save " +
                                          where.shown + " without a backup?")) {
      throw SaveFailure(SaveFailure::Why::Declined, FailureCodeForErrno(error.code().value()),
                        shown + ": cannot keep the backup there: " + error.code().message() + "; not saved");
    }
    return {true, true};
  }
}

// Says that the file is written in place for its folder takes no new file.
void SayWrittenInPlace(const Located& where) {
  SayOnce("in place " + where.shown, where.shown + ": its folder takes no new file, so the file is written in place" +
                                         (BackupsOn() ? " and no backup " + where.leaf + ".bak is made" : ""));
}

// What saves of the locked file cut short left that the save must see to
// first: an undo journal to put back, backup names that are the file
// itself. Each is said.
void RecoverFirst(const Target& file) {
  const int fd = file.fd.get();
  std::vector<std::string> notes = SeparateBackups(file.where, fd);
  if (std::string note = ReplayJournal(file.where.dir.get(), file.where.leaf, fd, file.where.shown); !note.empty()) {
    notes.push_back(std::move(note));
  }
  for (const std::string& note : notes) SayOnce(note, note);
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

// The locks SaveLock objects of this process hold, by the file's key.
std::map<std::string, UniqueFd>& HeldLocks() {
  static std::map<std::string, UniqueFd> held;
  return held;
}

// What a save writes: a save file, or the game folder's definition file.
enum class Written { SaveFile, Definition };

// Looks the save name (or the definition) up: failure 53 when it finds no file.
Located LocateSave(const std::string& name, const char* doing, Written written) {
  Located where;
  const Lookup found = written == Written::Definition ? LocateDefinition(where) : Locate(name, where);
  if (found.found != Found::Yes) {
    throw SaveFailure(SaveFailure::Why::Gone, core::FileNotFound, name + ": cannot " + doing + ": " + found.reason);
  }
  return where;
}

// Opens and locks the file `name` finds, waiting for another save of it to
// end; the name must still find the locked file once it is had.
Target LockTarget(const std::string& name, const char* doing, Written written = Written::SaveFile) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMs);
  for (;;) {
    Target file{LocateSave(name, doing, written), {}};
    file.fd = UniqueFd(OpenLocated(file.where, O_RDWR));
    if (!file.fd.valid() && RefusesNewFiles(errno)) file.fd = UniqueFd(OpenLocated(file.where, O_RDONLY));
    // Another save put its new version in place between the lookup and the open.
    if (!file.fd.valid() && errno == ESTALE && std::chrono::steady_clock::now() < deadline) continue;
    if (!file.fd.valid()) FailSave(file.where.shown, std::string("cannot ") + doing, errno);
    const auto held = HeldLocks().find(file.where.key);
    struct stat st {};
    StatOf(file.fd.get(), st);
    if (held != HeldLocks().end()) {
      struct stat lockedSt {};
      StatOf(held->second.get(), lockedSt);
      if (lockedSt.st_ino == st.st_ino && lockedSt.st_dev == st.st_dev) return file;
    }
    if (TryLock(file.fd.get())) {
      struct stat named {};
      const bool same = ::fstatat(file.where.dir.get(), file.where.leaf.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                        named.st_ino == st.st_ino && named.st_dev == st.st_dev;
      if (same) return file;
      continue;  // another save replaced the file while this one waited
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      throw SaveFailure(SaveFailure::Why::Locked, core::PathAccessError,
                        file.where.shown + ": another program is saving it and has kept it locked for " +
                            std::to_string(LockWaitMs / 1000) + " s; not saved");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The patches with those `finish` works out from the file as they leave it.
std::vector<Patch> WithFinish(int fd, const std::vector<Patch>& patches, const Finisher& finish) {
  if (!finish) return patches;
  const FinalBytes final = [&](std::int64_t offset, std::size_t n) {
    std::string bytes = ReadSome(fd, offset, n);
    LayOver(bytes, offset, patches);
    return bytes;
  };
  std::vector<Patch> all = patches;
  for (Patch& p : finish(final)) all.push_back(std::move(p));
  return all;
}

std::optional<FileVersion> Save(const std::string& name, const std::vector<Patch>& given, const FileVersion* expected,
                                const Finisher& finish, Written written = Written::SaveFile) {
  IgnoreFileSizeSignal();
  const Target file = LockTarget(name, "save", written);
  const Located& where = file.where;
  const std::string& shown = where.shown;
  const int fd = file.fd.get();
  try {
    RecoverFirst(file);
    if ((::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDWR) {
      throw SaveFailure(SaveFailure::Why::ReadOnly, core::PermissionDenied,
                        shown + ": cannot write (the file is read-only): " + std::strerror(EACCES));
    }
    struct stat original {};
    StatOf(fd, original);
    FileVersion seen = Look(fd);
    if (expected != nullptr && seen != *expected) return std::nullopt;
    const std::vector<Patch> patches = WithFinish(fd, given, finish);
    if (!ChangesAnything(fd, patches)) return seen;

    // The user asked for the save: in a folder that takes no new file (a
    // read-only folder) it is written in place, without a backup.
    if (original.st_nlink == 1 && !where.viaSymlink) {
      FileVersion version;
      const Replaced done = ReplaceWithPatchedCopy(where.dir.get(), where.leaf, fd, original, patches, &seen, &version,
                                                   [&] { return MakeBackups(where, fd, original, true, &seen).asked; });
      if (done == Replaced::Done) return version;
      if (done == Replaced::Changed) return std::nullopt;
      SayWrittenInPlace(where);
    } else if (!MakeBackups(where, fd, original, false).folderTakesFiles) {
      SayWrittenInPlace(where);
    }
    return PatchInPlace(file, original, patches, seen);
  } catch (const NameRefused& error) {
    FailSave(shown, "not saved, the file is as it was", error.code().value());
  } catch (const std::system_error& error) {
    FailSave(shown, "not saved, the file is as it was", error.code().value());
  }
}

}  // namespace

std::vector<std::string> SeparateBackups(const Located& where, int fd) {
  struct stat file {};
  StatOf(fd, file);
  if (file.st_nlink < 2) return {};
  const std::string shownDir = where.shown.substr(0, where.shown.size() - where.leaf.size());
  std::vector<std::string> notes;
  for (const std::string& leaf : BackupsThatAreTheFile(where, file)) {
    if (!CopyAsBackup(where.dir.get(), fd, file, leaf)) continue;  // the folder takes no new file now
    notes.push_back(shownDir + leaf + ": a backup name that a save cut short had left on " + where.leaf +
                    " itself is now a copy of its own (" + where.leaf + " is as it was before that save)");
  }
  return notes;
}

void SetAsker(Asker ask) { Answerer() = std::move(ask); }

SaveLock::SaveLock(const std::string& name) {
  Target file = LockTarget(name, "open");
  HeldLocks()[file.where.key] = std::move(file.fd);
  key_ = file.where.key;
}

SaveLock::~SaveLock() { HeldLocks().erase(key_); }

SaveFile::SaveFile(const std::string& name) {
  // A few times, should another program's save put its new version in
  // place between the lookup and the open.
  for (int attempt = 1;; ++attempt) {
    Located where;
    const Lookup found = Locate(name, where);
    if (found.found != Found::Yes) {
      if (found.found == Found::Refused)
        SayOnce("refused " + name, "save file \"" + name + "\" refused: " + found.reason);
      core::Fail(core::FileNotFound, name + ": cannot open: " + found.reason);
    }
    shown_ = where.shown;
    fd_ = UniqueFd(OpenLocated(where, O_RDONLY));
    if (fd_.valid()) return;
    if (errno != ESTALE || attempt == 10) FailFile(shown_, "open", errno);
  }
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
    return Look(fd_.get());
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
    return Look(fd.get());
  } catch (const std::system_error& error) {
    FailFile(where.shown, "read", error.code().value());
  }
}

void LayOver(std::string& bytes, std::int64_t offset, const std::vector<Patch>& patches) {
  const std::int64_t end = offset + static_cast<std::int64_t>(bytes.size());
  for (const Patch& p : patches) {
    const std::int64_t from = std::max(offset, p.offset);
    const std::int64_t to = std::min(end, p.offset + static_cast<std::int64_t>(p.bytes.size()));
    for (std::int64_t k = from; k < to; ++k) {
      bytes[static_cast<std::size_t>(k - offset)] = p.bytes[static_cast<std::size_t>(k - p.offset)];
    }
  }
}

namespace {

// Over whatever the file is when the save starts; a change by a program
// that takes no lock while the new version is built starts it again.
FileVersion SaveOverCurrent(const std::string& name, const std::vector<Patch>& patches, const Finisher& finish,
                            Written written) {
  for (int attempt = 1;; ++attempt) {
    if (const auto saved = Save(name, patches, nullptr, finish, written)) return *saved;
    if (attempt == 3) {
      throw SaveFailure(SaveFailure::Why::Other, core::PathAccessError,
                        name + ": another program kept changing the file while it was saved; not saved");
    }
  }
}

}  // namespace

FileVersion SavePatches(const std::string& name, const std::vector<Patch>& patches, const Finisher& finish) {
  return SaveOverCurrent(name, patches, finish, Written::SaveFile);
}

FileVersion SaveDefinition(const std::string& bytes) {
  return SaveOverCurrent(DefinitionName, {{0, bytes}}, {}, Written::Definition);
}

FileVersion RestoreBackup(const std::string& name, const std::string& leaf) {
  IgnoreFileSizeSignal();
  const Target file = LockTarget(name, "restore");
  const Located& where = file.where;
  const std::string& shown = where.shown;
  try {
    RecoverFirst(file);
    UniqueFd backup(::openat(where.dir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat kept {};
    if (!backup.valid() || ::fstat(backup.get(), &kept) != 0 || !S_ISREG(kept.st_mode)) {
      core::Fail(core::FileNotFound, shown + ": no backup " + leaf + " beside it");
    }
    struct stat original {};
    StatOf(file.fd.get(), original);
    if (original.st_nlink != 1 || where.viaSymlink) {
      core::Fail(core::PermissionDenied, shown + ": not restored: it has other links or is a symlink");
    }
    FileVersion version;
    const Replaced done =
        ReplaceWithPatchedCopy(where.dir.get(), where.leaf, backup.get(), kept, {}, nullptr, &version,
                               [&] { return MakeBackups(where, file.fd.get(), original, true).asked; });
    if (done == Replaced::Done) return version;
    core::Fail(core::PermissionDenied, shown + ": not restored: its folder takes no new file");
  } catch (const NameRefused& error) {
    FailSave(shown, "not restored, the file is as it was", error.code().value());
  } catch (const std::system_error& error) {
    FailSave(shown, "not restored, the file is as it was", error.code().value());
  }
}

std::optional<FileVersion> SavePatchesIfUnchanged(const std::string& name, const std::vector<Patch>& patches,
                                                  const FileVersion& expected, const Finisher& finish) {
  return Save(name, patches, &expected, finish);
}

}  // namespace storage
