// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/game_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/magic.h>
#endif

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "core/runtime.h"
#include "storage/faults.h"
#include "storage/files.h"
#include "storage/located.h"

namespace storage {

namespace {

int OpenListing(int dir) { return ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

// The names that `keep` takes in the folder open as `listing`, in the
// folder's order; `listing` is closed.
std::vector<std::string> ListNames(int listing, const std::function<bool(const char*)>& keep) {
  std::vector<std::string> names;
#ifdef __linux__
  // The entries as the system gives them: a stream over the descriptor
  // would only look at it again first (its status and flags), three more
  // system calls a listing.
  alignas(dirent64) char buffer[32768];
  ssize_t got = 0;
  while ((got = ::getdents64(listing, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
      if (keep(entry->d_name)) names.emplace_back(entry->d_name);
      at += entry->d_reclen;
    }
  }
  ::close(listing);
#else
  DIR* stream = ::fdopendir(listing);
  if (stream == nullptr) {
    ::close(listing);
    return names;
  }
  while (const dirent* entry = ::readdir(stream)) {
    if (keep(entry->d_name)) names.emplace_back(entry->d_name);
  }
  ::closedir(stream);
#endif
  return names;
}

}  // namespace

std::vector<std::string> NamesIn(int dir, const std::function<bool(const char*)>& keep) {
  const int listing = OpenListing(dir);
  if (listing < 0) return {};
  return ListNames(listing, keep);
}

namespace {

// More symlinks than this on the way to one file is taken for a loop, as the
// system itself does.
constexpr int SymlinkLimit = 40;

struct GameFolder {
  bool chosen = false;  // false: the current folder, whichever it is at each lookup
  std::string name = ".";
  std::string realPath;  // for absolute symlink targets
  std::string definition = DefinitionName;
  UniqueFd fd;
  // The definition as DefinitionMissing found it open, for the
  // ReadDefinition that follows it, so that a load finds and opens the
  // file once; its name for messages and its size when opened.
  UniqueFd found;
  std::string foundShown;
  off_t foundSize = 0;
};

GameFolder& Folder() {
  static GameFolder folder;
  return folder;
}

UniqueFd OpenFolderPath(const std::string& path) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid() && errno == EACCES) fd = UniqueFd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  return fd;
}

UniqueFd Duplicate(int fd) { return UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0)); }

// The game folder to look names up in: the chosen folder's descriptor, or
// the current folder, whichever it is at this lookup. Nothing is opened for
// it; only a lookup that hands the folder on opens it (OpenRoot).
int RootDir() { return Folder().chosen ? Folder().fd.get() : AT_FDCWD; }

// The game folder, open, for a file found in it.
UniqueFd OpenRoot() {
  const GameFolder& folder = Folder();
  return folder.chosen ? Duplicate(folder.fd.get()) : OpenFolderPath(".");
}

// The game folder's real path, for absolute symlink targets.
std::string RootRealPath() { return Folder().chosen ? Folder().realPath : RealPath("."); }

// A process out of file descriptors is no missing file: that fails as what
// it is, instead of counting the file as missing. A descriptor that a lookup
// needs for itself (the game folder, a folder on the way, a listing) is
// said as the game folder's.
void FailOnTooManyFiles(int fd, const std::string& shown) {
  if (fd < 0 && (errno == EMFILE || errno == ENFILE)) {
    core::Fail(core::PathAccessError, shown + ": cannot open: " + std::strerror(errno));
  }
}

std::string Shown(const std::string& inside) {
  const std::string& folder = Folder().name;
  if (folder == ".") return inside;
  return folder.back() == '/' ? folder + inside : folder + "/" + inside;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string path;
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
  return path;
}

// The folders and the file of a name; '\' and '/' both separate them.
std::deque<std::string> Components(const std::string& name) {
  std::deque<std::string> parts(1);
  for (const char c : name) {
    if (c == '/' || c == '\\') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

bool IsAbsolute(const std::string& name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  // A DOS drive: "C:" and whatever follows it.
  const auto first = static_cast<unsigned char>(name[0]);
  return name.size() >= 2 && name[1] == ':' && ((first | 0x20) >= 'a' && (first | 0x20) <= 'z');
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equal but for the case of ASCII letters that stand as one-byte
// characters: the second byte of a two-byte (Johab) character is compared
// as it is, even where it has the code of a letter.
bool EqualIgnoringCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  bool secondByte = false;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    const bool fold = !secondByte;
    if (fold ? AsciiLower(a[i]) != AsciiLower(b[i]) : a[i] != b[i]) return false;
    secondByte = !secondByte && static_cast<unsigned char>(a[i]) >= 0x80;
  }
  return i == a.size() && b[i] == '\0';
}

// The names in folder `dir` that equal `part` but for the case of ASCII
// letters, in byte order.
std::vector<std::string> CaseVariants(int dir, const std::string& part) {
  const int listing = OpenListing(dir);
  FailOnTooManyFiles(listing, GameFolderName());
  if (listing < 0) return {};
  std::vector<std::string> names =
      ListNames(listing, [&part](const char* name) { return EqualIgnoringCase(part, name); });
  std::sort(names.begin(), names.end());
  return names;
}

// Finds `part` in folder `dir`: the exact name, else the first case variant.
// Where a file is wanted (the last part of a name) and that is a folder, a
// variant that is no folder comes first, and standard error says so.
// Returns false when there is none.
bool Match(int dir, const std::string& part, const std::string& name, std::string& actual, struct stat& st,
           bool wantFile = false) {
  const bool exact = ::fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exact && errno != ENOENT) return false;
  if (exact && !(wantFile && S_ISDIR(st.st_mode))) {
    actual = part;
    return true;
  }
  const std::vector<std::string> variants = CaseVariants(dir, part);
  if (variants.empty()) return false;
  actual = exact ? part : variants.front();
  if (!exact && variants.size() > 1) {
    std::string list;
    for (const std::string& v : variants) list += (list.empty() ? "" : ", ") + v;
    SayOnce("case " + name + "/" + part,
            name + ": several names match " + part + " but for case (" + list + "); using " + actual);
  }
  if (::fstatat(dir, actual.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!wantFile || !S_ISDIR(st.st_mode)) return true;
  for (const std::string& v : variants) {
    struct stat file {};
    if (::fstatat(dir, v.c_str(), &file, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(file.st_mode)) {
      SayOnce("file " + name + "/" + actual, name + ": " + actual + " is a folder; using the file " + v);
      actual = v;
      st = file;
      return true;
    }
  }
  return true;
}

std::string ReadLink(int dir, const std::string& leaf) {
  std::string target(PATH_MAX, '\0');
  const ssize_t n = ::readlinkat(dir, leaf.c_str(), target.data(), target.size());
  target.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return target;
}

// A file system that holds no files of its own but views of the system.
// Only Linux has them (the page's in-memory file system has none). They
// have no device of their own (major 0, like file systems in memory or on
// the network), so a file of a device with another major number, a disk's,
// lies in none and its file system needs no look.
bool MayBeSystemView([[maybe_unused]] dev_t device) {
#ifdef __linux__
  return major(device) == 0;
#else
  return false;
#endif
}

bool IsSystemView([[maybe_unused]] int fd) {
#ifdef __linux__
  struct statfs fs {};
  if (::fstatfs(fd, &fs) != 0) return false;
  return fs.f_type == PROC_SUPER_MAGIC || fs.f_type == SYSFS_MAGIC || fs.f_type == DEBUGFS_MAGIC;
#else
  return false;
#endif
}

UniqueFd OpenFolder(int dir, const std::string& leaf) {
  int fd = ::openat(dir, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == EACCES) fd = ::openat(dir, leaf.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  return UniqueFd(fd);
}

Lookup Refuse(const std::string& reason) { return {Found::Refused, "", reason}; }
Lookup Miss(const std::string& reason) { return {Found::Missing, "", reason}; }

}  // namespace

void Say(const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, message.c_str());
}

void SayOnce(const std::string& key, const std::string& message) {
  static std::set<std::string> said;
  if (said.insert(key).second) Say(message);
}

namespace {

// Locate without the check that the file is no definition.
Lookup LocateAny(const std::string& name, Located& where) {
  if (name.empty()) return Miss("the name is empty");
  if (name.find('\0') != std::string::npos) return Refuse("the name holds a zero byte");
  if (IsAbsolute(name)) return Refuse("an absolute name; files must lie inside the game folder");
  // The real path is taken only where it is needed (an absolute symlink
  // target, the found file's key): a name that is missing costs no getcwd.
  std::optional<std::string> realPath;
  const auto rootPath = [&realPath]() -> const std::string& {
    if (!realPath) realPath = RootRealPath();
    return *realPath;
  };
  const int root = RootDir();

  std::deque<std::string> todo = Components(name);
  std::vector<UniqueFd> folders;  // the folders below the game folder on the way
  std::vector<std::string> path;
  int links = 0;
  bool finalLink = false;
  while (!todo.empty()) {
    const std::string part = todo.front();
    todo.pop_front();
    if (part.empty() || part == ".") {
      if (todo.empty()) return Refuse("the name ends in a folder, not a file");
      continue;
    }
    if (part == "..") {
      if (folders.empty()) return Refuse("\"..\" leads out of the game folder");
      folders.pop_back();
      path.pop_back();
      if (todo.empty()) return Refuse("the name ends in a folder, not a file");
      continue;
    }
    const int dir = folders.empty() ? root : folders.back().get();
    std::string actual;
    struct stat st {};
    if (!Match(dir, part, name, actual, st, todo.empty())) {
      return Miss(Shown(Joined(path) + (path.empty() ? "" : "/") + part) + ": " + std::strerror(ENOENT));
    }
    if (S_ISLNK(st.st_mode)) {
      if (++links > SymlinkLimit) return Refuse("too many symlinks on the way");
      std::string target = ReadLink(dir, actual);
      if (target.empty()) return Miss("the symlink " + actual + " cannot be read");
      if (target[0] == '/') {
        const std::string& rootReal = rootPath();
        if (rootReal.empty() || target.compare(0, rootReal.size(), rootReal) != 0 ||
            (target.size() > rootReal.size() && target[rootReal.size()] != '/' && rootReal != "/")) {
          return Refuse("the symlink " + Shown(Joined(path) + (path.empty() ? "" : "/") + actual) + " points to " +
                        target + ", outside the game folder");
        }
        target = target.substr(rootReal.size());
        folders.clear();
        path.clear();
      }
      if (todo.empty()) finalLink = true;
      // Only '/' separates the names in a symlink's target.
      std::deque<std::string> expansion(1);
      for (const char c : target) {
        if (c == '/') {
          expansion.emplace_back();
        } else {
          expansion.back() += c;
        }
      }
      todo.insert(todo.begin(), expansion.begin(), expansion.end());
      continue;
    }
    path.push_back(actual);
    if (!todo.empty()) {
      if (!S_ISDIR(st.st_mode)) return Miss(Shown(Joined(path)) + " is not a folder");
      UniqueFd next = OpenFolder(dir, actual);
      FailOnTooManyFiles(next.get(), GameFolderName());
      if (!next.valid()) return Miss(Shown(Joined(path)) + ": " + std::strerror(errno));
      folders.push_back(std::move(next));
      continue;
    }
    // A folder of that name is no file, as for DOS; a device, FIFO or socket
    // is refused.
    if (S_ISDIR(st.st_mode)) return Miss(Shown(Joined(path)) + " is a folder");
    if (!S_ISREG(st.st_mode)) return Refuse(Shown(Joined(path)) + " is no regular file (a device, FIFO or socket)");
    UniqueFd holder = folders.empty() ? OpenRoot() : std::move(folders.back());
    FailOnTooManyFiles(holder.get(), GameFolderName());
    if (!holder.valid()) return Miss("the game folder cannot be opened: " + std::string(std::strerror(errno)));
    if (MayBeSystemView(st.st_dev)) {
      UniqueFd probe(::openat(dir, actual.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
      if (probe.valid() && IsSystemView(probe.get())) {
        return Refuse(Shown(Joined(path)) + " lies in a view of the system (/proc, /sys), not on a disk");
      }
    }
    where.dir = std::move(holder);
    where.leaf = actual;
    where.shown = Shown(Joined(path));
    where.key = rootPath() + "/" + Joined(path);
    where.viaSymlink = finalLink;
    where.st = st;
    return {Found::Yes, Joined(path), ""};
  }
  return Refuse("the name ends in a folder, not a file");
}

// Whether the file is the game folder's definition file.
bool IsDefinitionFile(const struct stat& file) {
  std::string actual;
  const int root = RootDir();
  struct stat st {};
  const std::string& name = Folder().definition;
  return Match(root, name, name, actual, st) && ::fstatat(root, actual.c_str(), &st, 0) == 0 &&
         st.st_dev == file.st_dev && st.st_ino == file.st_ino;
}

}  // namespace

Lookup Locate(const std::string& name, Located& where) {
  Lookup found = LocateAny(name, where);
  if (found.found == Found::Yes && IsDefinitionFile(where.st)) {
    return Refuse(where.shown + " is the definition file, which is only ever read, never a save file");
  }
  return found;
}

Lookup LocateDefinition(Located& where) { return LocateAny(Folder().definition, where); }

int OpenLocated(const Located& where, int flags) {
  if (const int error = faults::Inject(faults::Kind::Open)) {
    errno = error;
    return -1;
  }
  const int fd = ::openat(where.dir.get(), where.leaf.c_str(), flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != where.st.st_dev || st.st_ino != where.st.st_ino) {
    ::close(fd);
    errno = ESTALE;
    return -1;
  }
  // Back to blocking reads and writes; O_NONBLOCK only kept a FIFO swapped in
  // from stopping the open.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string UseGameFolder(const std::string& path) {
  GameFolder& chosen = Folder();
  if (path.empty()) {
    chosen = GameFolder();
    return "";
  }
  std::string folder = path;
  std::string definition = DefinitionName;
  const std::size_t slash = path.find_last_of('/');
  const std::string last = path.substr(slash == std::string::npos ? 0 : slash + 1);
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // The definition named in another case than on disk is looked up in
    // its folder as DOS names are.
    if (errno != ENOENT || !IsDefinitionName(last)) return path + ": " + std::strerror(errno);
    st.st_mode = S_IFREG;
  }
  if (S_ISREG(st.st_mode)) {
    folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    definition = last;
  } else if (!S_ISDIR(st.st_mode)) {
    return path + ": neither a folder nor a file";
  }
  UniqueFd fd = OpenFolderPath(folder);
  if (!fd.valid()) return folder + ": " + std::strerror(errno);
  const std::string real = RealPath(folder);
  if (real.empty()) return folder + ": " + std::strerror(errno);
  chosen.chosen = true;
  chosen.name = folder;
  chosen.realPath = real;
  chosen.definition = definition;
  chosen.fd = std::move(fd);
  return "";
}

std::string UseGameArgument(const std::string& game) {
  if (game.empty()) return "the game folder is named by an empty argument";
  const std::size_t slash = game.find_last_of('/');
  if (IsRegularFile(game) && !IsDefinitionName(slash == std::string::npos ? game : game.substr(slash + 1))) {
    return game + ": not a game folder or its " + DefinitionName;
  }
  return UseGameFolder(game);
}

bool IsDefinitionName(std::string_view name) { return EqualIgnoringCase(std::string(name), DefinitionName); }

const std::string& GameFolderName() { return Folder().name; }

std::string GameFolderPath() { return Folder().chosen ? Folder().realPath : RealPath("."); }

Lookup LookUp(const std::string& name) {
  Located where;
  return LocateAny(name, where);
}

Lookup LookUpSave(const std::string& name) {
  Located where;
  return Locate(name, where);
}

bool FileMissing(const std::string& name) {
  const Lookup found = LookUpSave(name);
  if (found.found == Found::Refused) SayOnce("refused " + name, "save file \"" + name + "\" refused: " + found.reason);
  return found.found != Found::Yes;
}

namespace {

// Why what the definition's name leads to cannot serve, when it is there
// but is no regular file.
const char* NotAFile(mode_t mode) {
  return S_ISDIR(mode) ? "a folder, not a file" : "no regular file (a device, FIFO or socket)";
}

// The definition file, open for reading. Its name is matched in the game
// folder as any name is, but a symlink there is followed wherever it leads:
// the definition is only ever read, and one file is often shared by several
// folders. It must still be a regular file on a disk. Returns no descriptor
// when there is none; `refusal` then says why when a file of that name is
// there but cannot serve.
UniqueFd OpenDefinition(std::string& shown, std::string& refusal, struct stat& st) {
  const std::string& name = Folder().definition;
  shown = Shown(name);
  const int root = RootDir();
  std::string actual;
  if (!Match(root, name, name, actual, st)) return {};
  shown = Shown(actual);
  // What the name leads to is looked at before it is opened: a device or a
  // FIFO is never opened. The match looked at the name itself; only a
  // symlink needs following.
  const bool looked = !S_ISLNK(st.st_mode) || ::fstatat(root, actual.c_str(), &st, 0) == 0;
  if (looked && !S_ISREG(st.st_mode)) {
    refusal = NotAFile(st.st_mode);
    return {};
  }
  if (const int error = faults::Inject(faults::Kind::Open)) {
    refusal = std::strerror(error);
    return {};
  }
  UniqueFd fd(::openat(root, actual.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  FailOnTooManyFiles(fd.get(), shown);
  if (!fd.valid()) {
    if (errno != ENOENT) refusal = std::strerror(errno);
    return {};
  }
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    refusal = NotAFile(st.st_mode);
    return {};
  }
  if (MayBeSystemView(st.st_dev) && IsSystemView(fd.get())) {
    refusal = "it lies in a view of the system (/proc, /sys), not on a disk";
    return {};
  }
  // Back to blocking reads: of the flags F_SETFL changes, the open set
  // only O_NONBLOCK.
  ::fcntl(fd.get(), F_SETFL, 0);
  return fd;
}

}  // namespace

bool DefinitionMissing() {
  std::string shown, refusal;
  struct stat st {};
  UniqueFd fd = OpenDefinition(shown, refusal, st);
  if (!refusal.empty())
    SayOnce("definition " + shown + refusal, shown + " cannot be read as the definition: " + refusal);
  const bool missing = !fd.valid();
  Folder().found = std::move(fd);
  Folder().foundShown = shown;
  Folder().foundSize = st.st_size;
  return missing;
}

std::string ReadDefinition() {
  std::string shown, refusal;
  struct stat st {};
  UniqueFd fd = std::move(Folder().found);
  if (fd.valid()) {
    shown = Folder().foundShown;
    st.st_size = Folder().foundSize;
  } else {
    fd = OpenDefinition(shown, refusal, st);
  }
  if (!fd.valid()) {
    core::Fail(core::FileNotFound, shown + ": cannot open: " + (refusal.empty() ? std::strerror(ENOENT) : refusal));
  }
  const auto tooLarge = [&](const std::string& size) {
    core::Fail(core::DefinitionTooLarge, shown + ": " + size + " bytes, more than the " +
                                             std::to_string(DefinitionSizeLimit) +
                                             " (4 MiB) a definition file may have; it is not read");
  };
  if (st.st_size > DefinitionSizeLimit) tooLarge(std::to_string(st.st_size));
  // Read at most one byte past the limit: a file that grows meanwhile, or
  // reports no size, is still refused without being read whole.
  std::string content;
  char chunk[65536];
  for (;;) {
    if (const int error = faults::Inject(faults::Kind::Read)) {
      core::Fail(FailureCodeForErrno(error), shown + ": cannot read: " + std::strerror(error));
    }
    const ssize_t got = ::read(fd.get(), chunk, sizeof chunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      core::Fail(FailureCodeForErrno(errno), shown + ": cannot read: " + std::strerror(errno));
    }
    if (got == 0) break;
    content.append(chunk, static_cast<std::size_t>(got));
    if (static_cast<std::int64_t>(content.size()) > DefinitionSizeLimit)
      tooLarge("over " + std::to_string(content.size()));
  }
  return content;
}

}  // namespace storage
