// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/user_files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "storage/located.h"
#include "storage/unique_fd.h"

namespace storage {
namespace {

// The larger of the files is a few lines; anything far larger is no file of ours.
constexpr off_t MostBytes = 64 * 1024;

// The variable's value counts only when it starts with '/'; unset, empty and relative values all
// fall through to the home folder. The result is joined as it stands, so `underHome` must bring
// its own leading slash: "/home/u" + "/.config".
std::string BaseFolder(const char* variable, const char* underHome) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return value;
  return HomeFolder() + underHome;
}

// The whole file, or nothing with `error` set when it cannot be read.
bool ReadSmallFile(const std::string& path, std::string& bytes, std::string& error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO; the regular-file
  // check below then refuses it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    // A missing file leaves `error` empty, which is how ReadUserFile knows to fall back without a
    // message.
    if (errno != ENOENT) error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // Asked of the open descriptor, not the path, so the checks hold for the same file that is read.
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > MostBytes) {
    error = "not a small regular file";
    return false;
  }
  bytes.resize(static_cast<std::size_t>(st.st_size));
  const ssize_t got = ::pread(fd.get(), bytes.data(), bytes.size(), 0);
  if (got != st.st_size) {
    error = got < 0 ? std::strerror(errno) : "it changed while it was read";
    return false;
  }
  return true;
}

// The KEY=VALUE lines of `bytes`; false, with the line's number in `bad`,
// at the first line that is none or that `valid` refuses.
bool ParseLines(const std::string& bytes, const std::function<bool(const std::string&, const std::string&)>& valid,
                KeyValues& lines, int& bad) {
  int number = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    // A last line without a newline ends at the end of the text. In "a=1\nb=2" the first line ends
    // at 3 and the next starts at 4; that one ends at 7, and `at` becomes 8, which stops the loop.
    const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
    const std::string line = bytes.substr(at, end - at);
    at = end + 1;
    ++number;
    if (line.empty() || line[0] == '#') continue;
    // Only the first '=' splits: "a=b=c" is key "a" with value "b=c", and "a=" has an empty value.
    // "=x" is refused for its empty key.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0 || line.find('\0') != std::string::npos ||
        !valid(line.substr(0, eq), line.substr(eq + 1))) {
      bad = number;
      return false;
    }
    lines.emplace_back(line.substr(0, eq), line.substr(eq + 1));
  }
  return true;
}

// Makes each folder above the last component, outermost first: "/a/b/c" makes "/a", then "/a/b".
// The results are ignored because mkdir also fails for a folder that already exists.
void MakeFolders(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

}  // namespace

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return home;
  if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return "/";
}

std::string UserFilePath(UserFile which) {
  return which == UserFile::Settings ? BaseFolder("XDG_CONFIG_HOME", "/.config") + "/zarnedit/settings"
                                     : BaseFolder("XDG_STATE_HOME", "/.local/state") + "/zarnedit/state";
}

std::string UserStatePath(const std::string& leaf) {
  std::string path = BaseFolder("XDG_STATE_HOME", "/.local/state") + "/zarnedit/" + leaf;
  MakeFolders(path);
  return path;
}

KeyValues ReadUserFile(UserFile which, const std::function<bool(const std::string&, const std::string&)>& valid) {
  const std::string path = UserFilePath(which);
  std::string bytes, error;
  KeyValues lines;
  if (!ReadSmallFile(path, bytes, error)) {
    if (!error.empty()) Say(path + ": not read (" + error + "); the defaults are used");
    return {};
  }
  int bad = 0;
  if (ParseLines(bytes, valid, lines, bad)) return lines;
  // Moving the file away keeps its content from being replaced by the next WriteUserFile, and
  // later runs find no file instead of the same bad line.
  const std::string aside = path + ".corrupt";
  const bool moved = ::rename(path.c_str(), aside.c_str()) == 0;
  Say(path + ": line " + std::to_string(bad) + " is not a setting this program knows; " +
      (moved ? "the file is set aside as " + aside : "the file is left as it is") + " and the defaults are used");
  return {};
}

std::optional<int> NumberWithin(const std::string& text, int low, int high) {
  int n = 0;
  // from_chars skips no blanks and takes no '+'. It stops at the first character that doesn't fit,
  // so "12x" leaves `end` at the 'x' and is refused below; a number too large for int comes back
  // as an error.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || n < low || n > high) {
    return std::nullopt;
  }
  return n;
}

void WriteUserFile(UserFile which, const KeyValues& lines) {
  const std::string path = UserFilePath(which);
  std::string bytes;
  for (const auto& [key, value] : lines) bytes += key + "=" + value + "\n";
  MakeFolders(path);
  // In the same folder as the target, so the rename stays within one file system and replaces the
  // old file in one step.
  const std::string temporary = path + ".new";
  int error = 0;
  {
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.valid()) {
      error = errno;
    } else {
      errno = EIO;  // what a short write leaves unsaid
      if (::write(fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
          ::fsync(fd.get()) != 0) {
        // Kept before the block ends, since closing the descriptor may change errno.
        error = errno;
      }
    }
  }
  // The rename comes only after the bytes are synced, so until then a failure leaves the previous
  // file untouched.
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temporary.c_str());
    Say(path + ": not written (" + std::strerror(error) + ")");
  }
}

}  // namespace storage
