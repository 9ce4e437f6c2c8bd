// SPDX-License-Identifier: GPL-2.0-or-later
#include "storage/backups.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <utility>

#include "core/runtime.h"
#include "storage/located.h"
#include "storage/user_files.h"

namespace storage {
namespace {

// Before a file is saved, this code keeps its earlier contents under a backup name in the same
// folder and can list those backups later. The command-line option, VERSION_CONTROL or a plain
// switch sets one process-wide policy, and KeepBackups reads it when a save comes. The copying
// itself is left to the caller's `copy` function, which is given the leaf name to create. Which
// backups exist is read from the folder each time, so the names alone carry the state from one run
// to the next.
enum class BackupControl { Default, None, Simple, Numbered, Existing };

// Shown in error messages only; it has to list the same words as the table in ParseBackupControl.
constexpr std::string_view BackupControlWords = "none, off, simple, never, numbered, t, existing, nil";

BackupControl control = BackupControl::Default;
// Counts numbered copies and is read only under the Default policy; the .bak original and the "~"
// copy are outside it.
int limit = DefaultBackupLimit;

// The files backed up in this run, by their key.
std::set<std::string>& BackedUp() {
  static std::set<std::string> files;
  return files;
}

// For the leaf a.txt the three names are a.txt.bak, a.txt~ and, with n = 3, a.txt.~3~. NumberOf
// reads the last form back, so the two must change together.
std::string OriginalName(const std::string& leaf) { return leaf + ".bak"; }
std::string SimpleName(const std::string& leaf) { return leaf + "~"; }
std::string NumberedName(const std::string& leaf, int n) { return leaf + ".~" + std::to_string(n) + "~"; }

// The number N of a name LEAF.~N~, or 0.
int NumberOf(std::string_view name, const std::string& leaf) {
  if (!name.starts_with(leaf + ".~") || !name.ends_with('~')) return 0;
  // For the bare name LEAF.~ the length wraps round to the largest size_t, and substr then gives
  // an empty view, which from_chars refuses.
  const std::string_view digits = name.substr(leaf.size() + 2, name.size() - leaf.size() - 3);
  int n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // Leading zeros are refused so that NumberedName rebuilds exactly the name that was found: .~01~
  // would otherwise count as 1 and point at .~1~. A sign, trailing characters and a number too
  // large for int give 0 as well.
  return error == std::errc() && end == digits.data() + digits.size() && n > 0 && digits[0] != '0' ? n : 0;
}

// The names in the folder that belong to backups of `leaf`.
std::vector<std::string> BackupNames(int dir, const std::string& leaf) {
  return NamesIn(dir, [&leaf](const char* name) {
    return name == OriginalName(leaf) || name == SimpleName(leaf) || NumberOf(name, leaf) > 0;
  });
}

// The numbers of the numbered copies, lowest first.
std::vector<int> Numbers(const std::vector<std::string>& names, const std::string& leaf) {
  std::vector<int> numbers;
  for (const std::string& name : names)
    if (const int n = NumberOf(name, leaf)) numbers.push_back(n);
  // CopyNumbered takes the last element as the highest number and deletes from the front, so it
  // depends on this order.
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

bool Exists(int dir, const std::string& name) {
  // A symbolic link counts as existing even when its target is gone, because the name itself is
  // taken.
  struct stat st {};
  return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// The next numbered copy; with a limit, the oldest beyond it go.
bool CopyNumbered(const Located& where, const std::vector<int>& numbers, int keep,
                  const std::function<bool(const std::string&)>& copy) {
  // A `keep` of 0 makes no numbered copy and deletes none; a negative one means no limit.
  if (keep == 0) return true;
  // The new copy comes before any deletion, so a failed copy leaves the older ones in place. With
  // copies 1 to 4 and a `keep` of 3, .~5~ is made, `kept` is 2, and 1 and 2 go, leaving 3, 4 and
  // 5.
  if (!copy(NumberedName(where.leaf, numbers.empty() ? 1 : numbers.back() + 1))) return false;
  const std::size_t kept = static_cast<std::size_t>(std::max(keep - 1, 0));
  if (keep > 0 && numbers.size() > kept) {
    for (std::size_t k = 0; k < numbers.size() - kept; ++k)
      ::unlinkat(where.dir.get(), NumberedName(where.leaf, numbers[k]).c_str(), 0);
  }
  return true;
}

// The policy a word names, or a prefix of it that names no other.
std::optional<BackupControl> ParseBackupControl(std::string_view word) {
  static constexpr std::pair<std::string_view, BackupControl> words[] = {
      {"none", BackupControl::None},         {"off", BackupControl::None},          {"simple", BackupControl::Simple},
      {"never", BackupControl::Simple},      {"numbered", BackupControl::Numbered}, {"t", BackupControl::Numbered},
      {"existing", BackupControl::Existing}, {"nil", BackupControl::Existing}};
  std::optional<BackupControl> found;
  for (const auto& [name, named] : words) {
    if (name == word) return named;
    if (word.empty() || !name.starts_with(word)) continue;
    // "n" fits none and never, which differ in policy, so it is refused; "no" fits none alone. Two
    // words for the same policy would not clash.
    if (found && *found != named) return std::nullopt;  // a prefix of two policies
    found = named;
  }
  return found;
}

// The policy VERSION_CONTROL names, Existing when it is unset or empty.
std::optional<BackupControl> BackupControlFromEnvironment(std::string* error) {
  const char* variable = std::getenv("VERSION_CONTROL");
  if (variable == nullptr || *variable == '\0') return BackupControl::Existing;
  const std::optional<BackupControl> named = ParseBackupControl(variable);
  if (!named && error != nullptr) {
    *error = "invalid VERSION_CONTROL '" + std::string(variable) + "' (valid: " + std::string(BackupControlWords) + ")";
  }
  return named;
}

}  // namespace

std::string UseBackupOption(const char* value) {
  std::string error;
  const std::optional<BackupControl> chosen =
      value == nullptr ? BackupControlFromEnvironment(&error) : ParseBackupControl(value);
  // An error already set comes from the environment, where `value` is null and must not be made
  // into a string.
  if (!chosen && error.empty()) {
    error = "invalid backup type '" + std::string(value) + "' (valid: " + std::string(BackupControlWords) + ")";
  }
  if (chosen) control = *chosen;
  return error;
}

std::string UseKeepBackupsOption(const char* value) {
  const std::optional<int> copies = NumberWithin(value, 0, MostKeptBackups);
  if (!copies) {
    return "--keep-backups needs a whole number from 0 to " + std::to_string(MostKeptBackups) + ", not '" + value + "'";
  }
  SetBackupLimit(*copies);
  return "";
}

// Switching on selects Default, so it replaces a policy chosen earlier through UseBackupOption.
void SetBackups(bool on) { control = on ? BackupControl::Default : BackupControl::None; }
bool BackupsOn() { return control != BackupControl::None; }
// A negative count becomes 0, since CopyNumbered would take it as no limit.
void SetBackupLimit(int copies) { limit = std::max(copies, 0); }

namespace {

bool KeepBackupsNow(const Located& where, const std::function<bool(const std::string&)>& copy) {
  const int dir = where.dir.get();
  // The first backup is the original, which nothing replaces afterwards.
  if (!Exists(dir, OriginalName(where.leaf))) return copy(OriginalName(where.leaf));
  const std::vector<int> numbers = Numbers(BackupNames(dir, where.leaf), where.leaf);
  switch (control) {
    case BackupControl::Default:
      return CopyNumbered(where, numbers, limit, copy);
    case BackupControl::Numbered:
      return CopyNumbered(where, numbers, -1, copy);
    case BackupControl::Existing:
      // Numbering continues only where a numbered copy is already present; otherwise the single
      // "~" copy is made again.
      if (!numbers.empty()) return CopyNumbered(where, numbers, -1, copy);
      return copy(SimpleName(where.leaf));
    case BackupControl::Simple:
      return copy(SimpleName(where.leaf));
    case BackupControl::None:
      break;
  }
  return true;
}

}  // namespace

// Returns true also when there is nothing to do. Under None the key is not recorded, so a file can
// still get its backup if the policy changes later in the run.
bool KeepBackups(const Located& where, const std::function<bool(const std::string&)>& copy) {
  if (control == BackupControl::None || BackedUp().contains(where.key)) return true;
  // Counted as done only once made: after a save that failed (a full disk,
  // a backup name that cannot serve), the next save tries again.
  const bool kept = KeepBackupsNow(where, copy);
  BackedUp().insert(where.key);
  return kept;
}

std::vector<std::string> BackupsThatAreTheFile(const Located& where, const struct stat& file) {
  std::vector<std::string> found;
  for (const std::string& leaf : BackupNames(where.dir.get(), where.leaf)) {
    struct stat st {};
    if (::fstatat(where.dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    // Equal device and inode mean that the backup name is a hard link to the file, so writing to
    // the one changes the other. A symbolic link is compared as itself, not as its target.
    if (st.st_dev == file.st_dev && st.st_ino == file.st_ino) found.push_back(leaf);
  }
  return found;
}

std::vector<Backup> ListBackups(const std::string& name) {
  Located where;
  const Lookup found = Locate(name, where);
  if (found.found != Found::Yes) core::Fail(core::FileNotFound, name + ": " + found.reason);
  std::vector<Backup> backups;
  for (const std::string& leaf : BackupNames(where.dir.get(), where.leaf)) {
    struct stat st {};
    if (::fstatat(where.dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    // Widened before the multiplication, so that the nanoseconds are computed in 64 bits whatever
    // the width of time_t.
    backups.push_back({leaf, static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec});
  }
  const std::string original = OriginalName(where.leaf);
  std::sort(backups.begin(), backups.end(), [&](const Backup& a, const Backup& b) {
    // false sorts before true, which puts the .bak original first whatever its time. The rest go
    // from oldest to newest; at equal times the "~" copy, whose number is 0, precedes the numbered
    // ones.
    return std::tuple(a.leaf != original, a.modifiedNs, NumberOf(a.leaf, where.leaf)) <
           std::tuple(b.leaf != original, b.modifiedNs, NumberOf(b.leaf, where.leaf));
  });
  return backups;
}

}  // namespace storage
