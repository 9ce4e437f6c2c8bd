// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/recovery.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <utility>

#include "storage/digest.h"
#include "storage/io.h"
#include "storage/located.h"

namespace storage {
namespace {

using faults::Kind;

// A leftover's name is these 6 characters, 16 hexadecimal digits and a 4-character suffix, 26 in
// all. Ours checks that length and both ends, so a change here makes leftovers under the old
// pattern invisible to recovery.
constexpr std::string_view Prefix = ".zarn-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::string_view JournalSuffix = ".jnl";
constexpr std::string_view JournalMagic = "ZARNJNL1";

// Padded with zeros, so that each value gives exactly the 16 digits Ours asks for: 255 becomes
// 00000000000000ff. The 17th byte holds the terminating zero.
std::string Hex16(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

// The generator is seeded once per process. A clash with an existing name is still possible, so
// both callers create the name in a way that fails with EEXIST and then draw another.
std::string RandomName() {
  static std::mt19937_64 random{std::random_device{}()};
  return std::string(Prefix) + Hex16(random()) + std::string(TemporarySuffix);
}

// Worked out from the file's name alone, so that writing, removing and replaying a journal all
// arrive at the same name without a search of the folder, and a file has at most one journal.
std::string JournalName(const std::string& leaf) {
  Digest digest;
  digest.Add(leaf.data(), leaf.size());
  return std::string(Prefix) + Hex16(digest.Value()) + std::string(JournalSuffix);
}

// Whether `name` has the pattern of a temporary file or a journal.
bool Ours(const std::string& name, std::string_view suffix) {
  if (name.size() != Prefix.size() + 16 + suffix.size() || !name.starts_with(Prefix) || !name.ends_with(suffix)) {
    return false;
  }
  // The search starts at position 6 and must stop at 22, the dot of the suffix: all 16 characters
  // between are then lowercase hexadecimal digits. Uppercase digits are refused, as Hex16 makes
  // none.
  return name.find_first_not_of("0123456789abcdef", Prefix.size()) == Prefix.size() + 16;
}

// Appends the value's bytes as they lie in memory, in the machine's own byte order. Take must read
// them back with the same type and in the same order.
template <typename T>
void Put(std::string& out, T value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool Take(const std::string& in, std::size_t& at, T& value) {
  // The subtraction is unsigned, so `at` must not lie past the end of `in`. Nothing is changed
  // when too few bytes are left.
  if (in.size() - at < sizeof value) return false;
  std::memcpy(&value, in.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

// A journal as written: the file's name, inode and old size, and the bytes
// under each patch.
struct Journal {
  std::string leaf;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::vector<Patch> undo;
};

// Numbers have a fixed width and strings follow their length; the digest comes last and covers all
// before it, the magic included. A 5-letter leaf with one patch of 3 bytes takes 8+4+5+8+8+4 for
// the head, 8+4+3 for the patch and 8 for the digest: 60 bytes.
std::string Encode(const Journal& journal) {
  std::string out(JournalMagic);
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(journal.leaf.size()));
  out += journal.leaf;
  Put<std::uint64_t>(out, journal.inode);
  Put<std::int64_t>(out, journal.size);
  Put<std::uint32_t>(out, static_cast<std::uint32_t>(journal.undo.size()));
  for (const Patch& patch : journal.undo) {
    Put<std::int64_t>(out, patch.offset);
    Put<std::uint32_t>(out, static_cast<std::uint32_t>(patch.bytes.size()));
    out += patch.bytes;
  }
  Digest digest;
  digest.Add(out.data(), out.size());
  Put<std::uint64_t>(out, digest.Value());
  return out;
}

// False for a journal cut short or damaged: one whose writing did not end,
// so that the file was not touched yet.
bool Decode(const std::string& in, Journal& journal) {
  // At least the magic and the digest must be there, 16 bytes, or the subtractions of 8 below
  // would wrap around.
  if (in.size() < JournalMagic.size() + 8 || !in.starts_with(JournalMagic)) return false;
  Digest digest;
  digest.Add(in.data(), in.size() - 8);
  std::uint64_t sum = 0;
  std::memcpy(&sum, in.data() + in.size() - 8, 8);
  if (sum != digest.Value()) return false;
  std::size_t at = JournalMagic.size();
  const std::size_t end = in.size() - 8;
  std::uint32_t length = 0, count = 0;
  if (!Take(in, at, length) || end - at < length) return false;
  journal.leaf = in.substr(at, length);
  at += length;
  if (!Take(in, at, journal.inode) || !Take(in, at, journal.size) || !Take(in, at, count)) return false;
  for (std::uint32_t k = 0; k < count; ++k) {
    Patch patch;
    if (!Take(in, at, patch.offset) || !Take(in, at, length) || end - at < length) return false;
    patch.bytes = in.substr(at, length);
    at += length;
    journal.undo.push_back(std::move(patch));
  }
  // Bytes left over between the last patch and the digest make the journal invalid too. On false
  // `journal` may be partly filled, and both callers then drop it.
  return at == end;
}

std::string ReadAll(int fd) {
  struct stat st {};
  StatOf(fd, st);
  return ReadSome(fd, 0, static_cast<std::size_t>(st.st_size));
}

// The names in folder `dir` that have the pattern of a journal or a
// temporary file of this module.
std::vector<std::string> Leftovers(int dir) {
  return NamesIn(dir, [](const char* name) { return Ours(name, TemporarySuffix) || Ours(name, JournalSuffix); });
}

// Removes a temporary file no save holds any more.
std::string RemoveStale(int dir, const std::string& shownDir, const std::string& name) {
  const UniqueFd fd(::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  // A lock that cannot be had means that a save is still building this file. Once taken, it is
  // held until `fd` closes on return, so the name is removed under the lock.
  if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || !TryLock(fd.get())) return "";
  if (::unlinkat(dir, name.c_str(), 0) != 0) return "";
  return shownDir + name + ": removed, a temporary file (" + std::to_string(st.st_size) +
         " bytes) left by a save that was cut short";
}

// Puts the file `fd` back as the decoded journal `name` in `dir` says it was
// before a save cut short, unless the journal belongs to another file of
// that name.
std::string ApplyJournal(int dir, const std::string& name, const Journal& journal, int fd, const std::string& shown) {
  struct stat st {};
  StatOf(fd, st);
  // The journal's name depends on the leaf only, so a new version renamed into place has the same
  // journal name but another inode. Old bytes written into that file would damage it.
  if (journal.inode != static_cast<std::uint64_t>(st.st_ino)) {
    return shown + ": an undo journal " + name + " beside it belongs to another file of that name; left alone";
  }
  for (std::size_t k = journal.undo.size(); k-- > 0;) {
    WriteAll(fd, journal.undo[k].bytes.data(), journal.undo[k].bytes.size(), journal.undo[k].offset);
  }
  // The journal holds only bytes that lay inside the old size; the growth is undone by cutting. A
  // file of 100 bytes that had grown to 120 is cut back to 100.
  if (::ftruncate(fd, static_cast<off_t>(journal.size)) != 0) ThrowErrno();
  // The restored bytes must be on disk before the journal goes. After a crash in between, the
  // journal is still there and replaying it again gives the same result.
  Sync(fd);
  RemoveJournal(dir, journal.leaf);
  return shown + ": a save written in place was cut short; its undo journal put the file back as it was before it";
}

// Replays the journal `name` in `dir` onto the file it names, when no save
// holds that file.
std::string ReplayFound(int dir, const std::string& shownDir, const std::string& name) {
  UniqueFd journalFd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  Journal journal;
  if (!journalFd.valid() || !Decode(ReadAll(journalFd.get()), journal)) {
    // Cut short while it was written: the file was not touched yet.
    if (::unlinkat(dir, name.c_str(), 0) != 0) return "";
    return shownDir + name +
           ": removed, an undo journal that a save cut short left unfinished (the file itself "
           "was not written yet)";
  }
  // A journal that was renamed or copied does not match the name its leaf gives. It is left alone,
  // for ApplyJournal removes the journal by the leaf and would miss this one.
  if (JournalName(journal.leaf) != name) return "";
  const UniqueFd fd(::openat(dir, journal.leaf.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  // While a save holds the file, the journal is that save's own and must stay.
  if (!fd.valid() || !TryLock(fd.get())) return "";
  return ApplyJournal(dir, name, journal, fd.get(), shownDir + journal.leaf);
}

}  // namespace

Temporary CreateTemporary(int dir) {
  Temporary temporary;
#ifdef O_TMPFILE
  // A file with no name: a save killed meanwhile leaves nothing behind.
  temporary.fd =
      UniqueFd(Checked(Kind::Open, [&] { return ::openat(dir, ".", O_RDWR | O_TMPFILE | O_CLOEXEC, 0600); }));
  if (temporary.fd.valid()) {
    // Locked while it has no name, so that the lock is already held when NameTemporary makes the
    // file visible to RemoveStale in another program.
    TryLock(temporary.fd.get());
    return temporary;
  }
  // These errors are taken to mean that nameless files are not supported here, and a named one is
  // tried. With others the caller gets an invalid descriptor and reads the reason from errno.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT) return temporary;
#endif
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = RandomName();
    UniqueFd fd(Checked(Kind::Open, [&] {
      return ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }));
    if (!fd.valid() && errno == EEXIST) continue;
    if (!fd.valid()) return temporary;
    // Locked, and still under its name: a start of another program that
    // took it for a stale one in the moment between has not removed it.
    struct stat named {
    }, st{};
    if (TryLock(fd.get()) && ::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        ::fstat(fd.get(), &st) == 0 && named.st_ino == st.st_ino) {
      temporary.fd = std::move(fd);
      temporary.name = name;
      return temporary;
    }
  }
  // Set by hand, for the last attempt may have failed on the lock or the name check and left some
  // other errno, which callers read.
  errno = EEXIST;
  return temporary;
}

std::string LinkUnderTemporaryName(int dir, int fd) {
  // Following this link in /proc reaches the open file itself, even one with no name. Without
  // AT_SYMLINK_FOLLOW the link in /proc would be the thing linked.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = RandomName();
    int done =
        Checked(Kind::Rename, [&] { return ::linkat(AT_FDCWD, self.c_str(), dir, name.c_str(), AT_SYMLINK_FOLLOW); });
#ifdef AT_EMPTY_PATH
    if (done != 0 && errno == ENOENT) done = ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH);
#endif
    if (done == 0) return name;
    // linkat does not replace an existing name, so EEXIST only means that another random name is
    // needed.
    if (errno != EEXIST) ThrowErrno();
  }
  ThrowErrno(EEXIST);
}

void NameTemporary(int dir, Temporary& temporary) {
  if (temporary.name.empty()) temporary.name = LinkUnderTemporaryName(dir, temporary.fd.get());
}

bool WriteJournal(int dir, const std::string& leaf, const struct stat& file, const std::vector<Patch>& undo) {
  const std::string name = JournalName(leaf);
  UniqueFd fd(Checked(Kind::Open, [&] {
    return ::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
  }));
  if (!fd.valid()) {
    // Only a folder that refuses new files gives false, which lets the caller ask whether to go on
    // without a journal. Other errors end the save.
    if (RefusesNewFiles(errno)) return false;
    ThrowErrno();
  }
  try {
    const std::string bytes = Encode({leaf, static_cast<std::uint64_t>(file.st_ino), file.st_size, undo});
    WriteAll(fd.get(), bytes.data(), bytes.size(), 0);
    // First the journal's bytes, then its name in the folder, and both before the caller changes
    // the file: otherwise a crash could leave a half-patched file with nothing to undo it.
    Sync(fd.get());
    SyncFolder(dir);
  } catch (...) {
    ::unlinkat(dir, name.c_str(), 0);
    throw;
  }
  return true;
}

void RemoveJournal(int dir, const std::string& leaf) {
  // A journal that is gone already counts as removed. The folder is flushed because a name that
  // came back after a crash would make the next start undo a finished save.
  if (::unlinkat(dir, JournalName(leaf).c_str(), 0) != 0 && errno != ENOENT) ThrowErrno();
  SyncFolder(dir);
}

std::string ReplayJournal(int dir, const std::string& leaf, int fd, const std::string& shown) {
  const std::string name = JournalName(leaf);
  UniqueFd journalFd(::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!journalFd.valid()) return "";
  Journal journal;
  // A journal that does not decode is dropped without a note here, while ReplayFound reports it.
  if (!Decode(ReadAll(journalFd.get()), journal)) {
    ::unlinkat(dir, name.c_str(), 0);
    return "";
  }
  return ApplyJournal(dir, name, journal, fd, shown);
}

std::vector<std::string> RecoverInterruptedSaves(const std::vector<std::string>& names) {
  std::vector<std::string> notes;
  // Folders are told apart by device and inode, so two saves in one folder, or two paths to it,
  // have its leftovers handled once.
  std::set<std::pair<dev_t, ino_t>> folders;
  for (const std::string& name : names) {
    Located where;
    if (name.empty() || Locate(name, where).found != Found::Yes) continue;
    if (const UniqueFd fd(OpenLocated(where, O_RDWR | O_NONBLOCK)); fd.valid() && TryLock(fd.get())) {
      // Unlocked again before the leftovers, some of which may be the file under another name.
      for (std::string& note : SeparateBackups(where, fd.get())) notes.push_back(std::move(note));
    }
    struct stat st {};
    if (::fstat(where.dir.get(), &st) != 0 || !folders.insert({st.st_dev, st.st_ino}).second) continue;
    // The shown path without its leaf: "saves/A.SAV" gives "saves/", and a bare "A.SAV" gives an
    // empty string.
    const std::string shownDir = where.shown.substr(0, where.shown.size() - where.leaf.size());
    for (const std::string& leftover : Leftovers(where.dir.get())) {
      // Each leftover has its own try, so that one that cannot be undone becomes a note and the
      // rest are still handled.
      try {
        const std::string note = Ours(leftover, JournalSuffix) ? ReplayFound(where.dir.get(), shownDir, leftover)
                                                               : RemoveStale(where.dir.get(), shownDir, leftover);
        if (!note.empty()) notes.push_back(note);
      } catch (const std::system_error& error) {
        notes.push_back(shownDir + leftover +
                        ": left by a save that was cut short, and cannot be undone now: " + error.code().message());
      }
    }
  }
  for (const std::string& note : notes) SayOnce(note, note);
  return notes;
}

}  // namespace storage
