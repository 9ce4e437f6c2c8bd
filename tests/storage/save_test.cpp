// SPDX-License-Identifier: GPL-2.0-or-later
// Saving as one transaction: the bytes written, a failure injected at every
// system call of a save, real faults (a full tmpfs, a file-size limit,
// read-only files and folders), links, permissions and backups.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "storage/backups.h"
#include "storage/faults.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"
#include "storage_fixture.h"
#include "tests/support/in_child.h"

namespace storage {
namespace {

using faults::Kind;
using test_support::InChild;
using Saving = GameFolderTest;

// Bytes that differ from offset to offset, so a misplaced copy shows.
std::string Pattern(std::size_t n, int seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 131 + static_cast<std::size_t>(seed)) % 251);
  return bytes;
}

// Where two byte strings first differ, for a failure message that does not
// print megabytes.
std::string Difference(const std::string& got, const std::string& want) {
  if (got == want) return "";
  std::size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
  return "differ from offset " + std::to_string(i) + " (sizes " + std::to_string(got.size()) + " and " +
         std::to_string(want.size()) + ")";
}

// What today's in-place write makes of `old` with the patches: the reference
// for the bytes a save must write.
std::string InPlaceResult(const std::string& scratch, const std::string& old, const std::vector<Patch>& patches) {
  std::ofstream(scratch, std::ios::binary | std::ios::trunc) << old;
  {
    ByteFile file(scratch);
    for (const Patch& patch : patches) file.WriteAt(patch.offset, patch.bytes);
  }
  std::ifstream in(scratch, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(Saving, WritesExactlyTheBytesOfTheInPlaceWrite) {
  struct Case {
    const char* what;
    std::string old;
    std::vector<Patch> patches;
  };
  const std::vector<Case> cases = {
      {"inside the file", Pattern(1000, 1), {{0, "A"}, {10, "BC"}, {996, "DEFG"}}},
      {"overlapping: the later one wins", Pattern(100, 2), {{5, "xxxx"}, {6, "yy"}, {4, "z"}}},
      {"just past the end", Pattern(10, 3), {{10, "ab"}}},
      {"a gap past the end reads as zeros", Pattern(10, 4), {{20, "gap"}}},
      {"an empty file", "", {{3, "abc"}}},
      {"no patches", Pattern(64, 5), {}},
      {"the bytes already there", Pattern(64, 6), {{0, Pattern(64, 6).substr(0, 8)}, {60, Pattern(64, 6).substr(60)}}},
      {"a megabyte", Pattern(1 << 20, 7), {{1, "1"}, {(1 << 20) - 1, "2"}, {512 * 1024, std::string(300, '3')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("SAVE.DAT", c.old);
    const std::string expected = InPlaceResult(base_ + "/scratch", c.old, c.patches);
    const FileVersion saved = SavePatches("SAVE.DAT", c.patches);
    EXPECT_EQ(Difference(Read("SAVE.DAT"), expected), "");
    EXPECT_EQ(saved, CurrentVersion("SAVE.DAT"));
    EXPECT_EQ(Listing(), (std::set<std::string>{"SAVE.DAT", "SAVE.DAT.bak"}));
  }
}

// Old or new, nothing else: a failure at any system call of a save leaves
// the file and its backup as they were and no temporary file behind.
TEST_F(Saving, FailureAtEveryStepLeavesTheOldFile) {
  enum class Layout { Plain, HardLink, Symlink };
  struct Setup {
    const char* what;
    Layout layout;
    bool backups;
  };
  const Setup setups[] = {
      {"renamed over, with backup", Layout::Plain, true},
      {"renamed over, no backup", Layout::Plain, false},
      {"hard link: in place, with backup", Layout::HardLink, true},
      {"symlink: in place, no backup", Layout::Symlink, false},
  };
  const Kind kinds[] = {Kind::Open, Kind::Read, Kind::Copy, Kind::Write, Kind::Sync, Kind::Rename, Kind::Metadata};
  const std::string old = Pattern(300000, 9);
  const std::vector<Patch> patches = {{0, "first"}, {150000, std::string(5000, 'm')}, {300010, "grown"}};
  const std::string expected = InPlaceResult(base_ + "/scratch", old, patches);
  int injected = 0;
  int afterTheName = 0;
  for (const Setup& setup : setups) {
    for (const Kind kind : kinds) {
      for (int n = 1;; ++n) {
        SCOPED_TRACE(std::string(setup.what) + ", call " + std::to_string(n) + " of kind " +
                     std::to_string(static_cast<int>(kind)));
        // A folder of its own each time: the backup is made once per file.
        const std::string folder = "run" + std::to_string(injected);
        Write(folder + "/SAVE.DAT", old);
        std::set<std::string> names = {"SAVE.DAT", "SAVE.DAT.bak"};
        std::string name = folder + "/SAVE.DAT";
        if (setup.layout == Layout::HardLink) {
          fs::create_hard_link(Path(name), Path(folder + "/OTHER"));
          names.insert("OTHER");
        } else if (setup.layout == Layout::Symlink) {
          fs::create_symlink("SAVE.DAT", Path(folder + "/LINK"));
          names.insert("LINK");
          name = folder + "/LINK";
        }
        SetBackups(setup.backups);
        faults::Arm(kind, n, kind == Kind::Write ? ENOSPC : EIO);
        const int code = FailureOf([&] { SavePatches(name, patches); });
        const bool fired = faults::Fired();
        faults::Disarm();
        ++injected;
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(Path(folder))) left.insert(entry.path().filename());
        for (const std::string& leaf : left) EXPECT_TRUE(names.contains(leaf)) << "left behind: " << leaf;
        if (left.contains("SAVE.DAT.bak")) {
          EXPECT_EQ(Difference(Read(folder + "/SAVE.DAT.bak"), old), "");
        }
        // Without a fault, or with one after the new file took the name
        // (flushing the folder), the save is done; otherwise nothing changed.
        EXPECT_TRUE(code == 0 || fired);
        const std::string& want = code == 0 ? expected : old;
        EXPECT_EQ(Difference(Read(folder + "/SAVE.DAT"), want), "");
        if (setup.layout == Layout::HardLink) {
          EXPECT_EQ(Difference(Read(folder + "/OTHER"), want), "");
        }
        if (code == 0) {
          EXPECT_EQ(left.contains("SAVE.DAT.bak"), setup.backups);
        }
        if (!fired) break;
        if (code == 0) ++afterTheName;
        fs::remove_all(Path(folder));
      }
    }
  }
  // Many calls were made to fail, and only flushing the folder comes after
  // the save is done: once per save that renames (its backup is a second
  // name of the old file, made before), once for the backup copy of a save
  // in place, and once per save in place, after its undo journal is removed.
  EXPECT_GT(injected, 40);
  EXPECT_EQ(afterTheName, 1 + 1 + 1 + 0 + 2);
}

// The new version, and the backup, have the original's permissions (set-id
// bits too), owner, group and extended attributes.
TEST_F(Saving, KeepsModeOwnerAndAttributes) {
  const bool root = ::geteuid() == 0;
  for (const unsigned mode : {0600u, 0640u, 0666u, 0604u, 02755u}) {
    SCOPED_TRACE(mode);
    // A file of its own for each mode: the backup is made once per file.
    const std::string file = "S" + std::to_string(mode) + ".DAT";
    Write(file, "abc");
    if (root) {
      ASSERT_EQ(::chown(Path(file).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(Path(file).c_str(), mode), 0);
    const bool attributes = ::setxattr(Path(file).c_str(), "user.zarn", "kept", 4, 0) == 0;
    SetBackups(true);
    SavePatches(file, {{1, "X"}});
    EXPECT_EQ(Read(file), "aXc");
    for (const std::string& name : {file, file + ".bak"}) {
      SCOPED_TRACE(name);
      struct stat st {};
      ASSERT_EQ(::stat(Path(name).c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode);
      if (root) {
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
      }
      if (attributes) {
        char value[8] = {};
        EXPECT_EQ(::getxattr(Path(name).c_str(), "user.zarn", value, sizeof value), 4);
        EXPECT_EQ(std::string(value), "kept");
      }
    }
  }
}

// Where replacing the name would be wrong, the file itself is written: every
// hard link sees the new bytes, a symlink stays a symlink.
TEST_F(Saving, LinksAreWrittenThrough) {
  Write("SAVE.DAT", "hard");
  fs::create_hard_link(Path("SAVE.DAT"), Path("COPY.DAT"));
  const auto inode = [&](const std::string& name) {
    struct stat st {};
    ::stat(Path(name).c_str(), &st);
    return st.st_ino;
  };
  const ino_t before = inode("SAVE.DAT");
  SavePatches("SAVE.DAT", {{0, "H"}});
  EXPECT_EQ(Read("COPY.DAT"), "Hard");
  EXPECT_EQ(inode("SAVE.DAT"), before);
  EXPECT_EQ(Read("SAVE.DAT.bak"), "hard");

  Write("real/TARGET.DAT", "soft");
  fs::create_symlink("real/TARGET.DAT", Path("LINK.DAT"));
  SavePatches("LINK.DAT", {{0, "S"}});
  EXPECT_TRUE(fs::is_symlink(Path("LINK.DAT")));
  EXPECT_EQ(Read("real/TARGET.DAT"), "Soft");
  EXPECT_EQ(Read("real/TARGET.DAT.bak"), "soft");
}

// An existing NAME.bak is the original and stays; the file before the first
// save of the run is the next numbered copy.
TEST_F(Saving, BackupIsTheFileBeforeTheFirstSaveOfTheRun) {
  Write("SAVE.DAT", "first");
  Write("SAVE.DAT.bak", "the original");
  SavePatches("SAVE.DAT", {{0, "1"}});
  EXPECT_EQ(Read("SAVE.DAT.~1~"), "first");
  SavePatches("SAVE.DAT", {{0, "2"}});
  EXPECT_EQ(Read("SAVE.DAT"), "2irst");
  EXPECT_EQ(Read("SAVE.DAT.~1~"), "first");  // not the state after the first save
  EXPECT_EQ(Read("SAVE.DAT.bak"), "the original");
  EXPECT_FALSE(fs::exists(Path("SAVE.DAT.~2~")));

  SetBackups(false);
  Write("OTHER.DAT", "other");
  SavePatches("OTHER.DAT", {{0, "O"}});
  EXPECT_EQ(Read("OTHER.DAT"), "Other");
  EXPECT_FALSE(fs::exists(Path("OTHER.DAT.bak")));
}

// Where the new version replaces the file, the backup is the old file
// itself, given the backup's name (whichever the policy picks, a taken one
// replaced): its bytes and times, and no copy. Where the file is written in
// place (a second hard link), or the file system makes no hard link (EPERM
// injected where the link is made), the backup is a copy with the old bytes
// and times. Either way the file is left with no other name.
TEST_F(Saving, BackupIsTheOldFileWhereTheFileIsReplaced) {
  struct Case {
    const char* what;
    const char* policy;
    const char* taken;   // a backup name there already, with other bytes
    const char* backup;  // the backup the save makes
    bool hardLink;       // the file has a second name: written in place
    bool noLinks;        // linking fails with EPERM
    bool sameFile;       // the backup is the old file itself
  };
  const Case cases[] = {
      {"first backup", "existing", nullptr, "S.DAT.bak", false, false, true},
      {"numbered after the original", "numbered", "S.DAT.~1~", "S.DAT.~2~", false, false, true},
      {"simple, replacing the last one", "simple", "S.DAT~", "S.DAT~", false, false, true},
      {"in place", "existing", nullptr, "S.DAT.bak", true, false, false},
      {"no hard links", "existing", nullptr, "S.DAT.bak", false, true, false},
      {"no hard links, a name taken", "simple", "S.DAT~", "S.DAT~", false, true, false},
  };
  const auto statOf = [&](const std::string& folder, const std::string& name) {
    struct stat st {};
    EXPECT_EQ(::stat(Path(folder + "/" + name).c_str(), &st), 0) << name;
    return st;
  };
  int folders = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bool copied = false;
    // With no hard links, EPERM at each naming call in turn: those that do
    // not fail the save are the backup's link.
    for (int n = 1; n <= (c.noLinks ? 8 : 1) && !copied; ++n) {
      const std::string folder = "f" + std::to_string(++folders);
      Write(folder + "/S.DAT", "old bytes");
      if (c.taken != nullptr) {
        // The original is there already, so that the policy decides.
        Write(folder + "/S.DAT.bak", "the original");
        Write(folder + "/" + c.taken, "other bytes");
      }
      if (c.hardLink) fs::create_hard_link(Path(folder + "/S.DAT"), Path(folder + "/OTHER"));
      const timespec times[2] = {{1000000, 0}, {2000000, 500}};
      ASSERT_EQ(::utimensat(AT_FDCWD, Path(folder + "/S.DAT").c_str(), times, 0), 0);
      const struct stat old = statOf(folder, "S.DAT");
      ASSERT_EQ(UseBackupOption(c.policy), "");
      if (c.noLinks) faults::Arm(Kind::Rename, n, EPERM);
      const int code = FailureOf([&] { SavePatches(folder + "/S.DAT", {{0, "new"}}); });
      const bool fired = faults::Fired();
      faults::Disarm();
      if (c.noLinks && code != 0) {
        EXPECT_EQ(Read(folder + "/S.DAT"), "old bytes");
        continue;
      }
      ASSERT_EQ(code, 0);
      EXPECT_EQ(Read(folder + "/S.DAT"), "new bytes");
      EXPECT_EQ(Read(folder + "/" + c.backup), "old bytes");
      const struct stat backup = statOf(folder, c.backup);
      EXPECT_EQ(backup.st_mtim.tv_sec, 2000000);
      EXPECT_EQ(backup.st_mtim.tv_nsec, 500);
      EXPECT_EQ(statOf(folder, "S.DAT").st_nlink, c.hardLink ? 2u : 1u);
      EXPECT_EQ(backup.st_nlink, 1u);
      if (c.taken != nullptr) {
        EXPECT_EQ(Read(folder + "/S.DAT.bak"), "the original");
      }
      EXPECT_EQ(backup.st_ino == old.st_ino, c.sameFile);
      copied = !c.noLinks || (fired && backup.st_ino != old.st_ino);
    }
    EXPECT_TRUE(copied) << "no save made its backup as a copy";
  }
}

// A save cut short right after it gave the file a backup name leaves the
// file with two names; the next start or the next save of the file makes
// the backup a copy of its own (unless a save that still runs holds the
// file), as it would have been without hard links: else the file would be
// written in place, the backup with it.
TEST_F(Saving, BackupNameLeftOnTheFileItselfBecomesACopy) {
  struct Case {
    const char* what;
    bool held;  // a running save holds the file's lock
    bool save;  // the next thing is a save, not a start
  };
  for (const Case c :
       {Case{"next start", false, false}, Case{"save still running", true, false}, Case{"next save", false, true}}) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::string(c.save ? "saved" : c.held ? "held" : "started");
    Write(folder + "/S.DAT", "old bytes");
    Write(folder + "/S.DAT.bak", "the original");
    fs::create_hard_link(Path(folder + "/S.DAT"), Path(folder + "/S.DAT.~4~"));
    fs::create_hard_link(Path(folder + "/S.DAT"), Path(folder + "/S.DAT~"));
    const int held = ::open(Path(folder + "/S.DAT").c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    if (c.held) {
      ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
    }
    std::vector<std::string> notes;
    ::testing::internal::CaptureStderr();
    if (c.save) {
      SavePatches(folder + "/S.DAT", {{0, "new"}});
    } else {
      notes = RecoverInterruptedSaves({folder + "/S.DAT"});
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    ::close(held);
    EXPECT_EQ(Read(folder + "/S.DAT.bak"), "the original");
    for (const char* name : {"S.DAT~", "S.DAT.~4~"}) {
      EXPECT_EQ(Read(folder + "/" + name), "old bytes") << name;
      EXPECT_EQ(fs::hard_link_count(Path(folder + "/" + name)), c.held ? 3u : 1u) << name;
      const std::string note = folder + "/" + name + ": a backup name that a save cut short had left on S.DAT itself";
      EXPECT_EQ(err.find(note) != std::string::npos, !c.held) << err;
    }
    if (c.save) {
      // In its turn the old file is the backup of this save, the next number.
      EXPECT_EQ(Read(folder + "/S.DAT"), "new bytes");
      EXPECT_EQ(Read(folder + "/S.DAT.~5~"), "old bytes");
    } else {
      EXPECT_EQ(Read(folder + "/S.DAT"), "old bytes");
      EXPECT_EQ(fs::hard_link_count(Path(folder + "/S.DAT")), c.held ? 3u : 1u);
      EXPECT_EQ(notes.size(), c.held ? 0u : 2u);
    }
  }
}

// A folder that takes no new file (read-only) has no room for an undo
// journal: the save asks first, and only after yes is the file written in
// place, with standard error saying that there is no backup.
TEST_F(Saving, ReadOnlyFolderIsWrittenInPlaceOnlyAfterYes) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(Path("").c_str(), 0, 0), 0);
  }
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "yes" : "no");
    fs::permissions(dir_, fs::perms(0755));
    Write("SAVE.DAT", "abcd");
    fs::permissions(Path("SAVE.DAT"), fs::perms(0666));
    fs::permissions(dir_, fs::perms(0555));
    fs::permissions(base_, fs::perms(0755));
    std::string err;
    int asked = 0;
    const int status = InChild(
        [&] {
          SetAsker([&](Question question, const std::string&) {
            if (question == Question::WithoutJournal) ++asked;
            return yes;
          });
          SavePatches("SAVE.DAT", {{1, "XY"}, {4, "Z"}});
          SetAsker(nullptr);
          if (asked != 1) ::_exit(99);
        },
        true, &err);
    fs::permissions(dir_, fs::perms(0755));
    EXPECT_EQ(status, yes ? 0 : core::PermissionDenied) << err;
    EXPECT_EQ(Read("SAVE.DAT"), yes ? "aXYdZ" : "abcd");
    EXPECT_EQ(Listing(), std::set<std::string>{"SAVE.DAT"});
    EXPECT_NE(err.find("no undo journal"), std::string::npos) << err;
    if (yes) {
      EXPECT_NE(err.find("written in place"), std::string::npos) << err;
      EXPECT_NE(err.find("no backup"), std::string::npos) << err;
    }
  }
}

TEST_F(Saving, ReadOnlyFileIsNotReplaced) {
  Write("SAVE.DAT", "abcd");
  fs::permissions(Path("SAVE.DAT"), fs::perms(0444));
  fs::permissions(dir_, fs::perms(0777));
  fs::permissions(base_, fs::perms(0755));
  std::string err;
  EXPECT_EQ(InChild([] { SavePatches("SAVE.DAT", {{0, "X"}}); }, true, &err), core::PermissionDenied) << err;
  EXPECT_EQ(Read("SAVE.DAT"), "abcd");
  EXPECT_EQ(Listing(), std::set<std::string>{"SAVE.DAT"});
  EXPECT_NE(err.find("read-only"), std::string::npos) << err;
}

// A file-size limit below the saved file's size: code 61 instead of the
// signal, and the file as it was.
TEST_F(Saving, FileSizeLimitFailsWithCode61) {
  struct Case {
    const char* what;
    bool hardLink;
    std::size_t size;
    std::vector<Patch> patches;
    int code;
  };
  const std::vector<Case> cases = {
      {"grows past the limit", false, 6000, {{0, "A"}, {9000, "past"}}, core::DiskFull},
      {"in place, grows past the limit", true, 6000, {{0, "A"}, {9000, "past"}}, core::DiskFull},
      {"stays within the limit", false, 6000, {{0, "A"}, {7000, "ok"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = Pattern(c.size, 3);
    Write("SAVE.DAT", old);
    if (c.hardLink) fs::create_hard_link(Path("SAVE.DAT"), Path("LINK"));
    const int status = InChild([&] {
      rlimit limit{};
      ::getrlimit(RLIMIT_FSIZE, &limit);
      limit.rlim_cur = 8192;
      ::setrlimit(RLIMIT_FSIZE, &limit);
      SetBackups(false);
      SavePatches("SAVE.DAT", c.patches);
    });
    EXPECT_EQ(status, c.code);
    if (c.code != 0) {
      EXPECT_EQ(Difference(Read("SAVE.DAT"), old), "");
    }
    if (c.code == 0) {
      EXPECT_EQ(Difference(Read("SAVE.DAT"), InPlaceResult(base_ + "/scratch", old, c.patches)), "");
    }
    std::set<std::string> names{"SAVE.DAT"};
    if (c.hardLink) names.insert("LINK");
    EXPECT_EQ(Listing(), names);
    fs::remove(Path("LINK"));
  }
}

// A real full disk: a small tmpfs mounted for the test.
TEST_F(Saving, FullDiskFailsWithCode61AndKeepsTheFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root; run the tests as root to cover a full disk";
  const std::string mount = base_ + "/small";
  fs::create_directory(mount);
  if (::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  struct Case {
    const char* what;
    std::size_t size;
    bool hardLink;
    std::vector<Patch> patches;
  };
  const std::vector<Case> cases = {
      {"no room for the new copy", 150 * 1024, false, {{0, "A"}}},
      {"no room for the backup", 150 * 1024, true, {{0, "A"}}},
      {"in place, no room to grow", 200 * 1024, true, {{0, "A"}, {300 * 1024, "B"}}},
  };
  ASSERT_EQ(UseGameFolder(mount), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string old = Pattern(c.size, 5);
    std::ofstream(mount + "/SAVE.DAT", std::ios::binary) << old;
    if (c.hardLink) fs::create_hard_link(mount + "/SAVE.DAT", mount + "/LINK");
    SetBackups(c.hardLink && c.size < 200 * 1024);
    std::string what;
    EXPECT_EQ(FailureOf([&] { SavePatches("SAVE.DAT", c.patches); }, &what), core::DiskFull);
    EXPECT_NE(what.find("SAVE.DAT"), std::string::npos) << what;
    EXPECT_EQ(Difference(Content(mount + "/SAVE.DAT"), old), "");
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(mount)) left.insert(entry.path().filename());
    std::set<std::string> names{"SAVE.DAT"};
    if (c.hardLink) names.insert("LINK");
    EXPECT_EQ(left, names);
    fs::remove(mount + "/LINK");
    fs::remove(mount + "/SAVE.DAT");
  }
  UseGameFolder(dir_);
  ::umount(mount.c_str());
}

// The version a save returns and CurrentVersion tell every kind of change.
TEST_F(Saving, VersionsTellChanges) {
  Write("SAVE.DAT", "content");
  const FileVersion read = SaveFile("SAVE.DAT").Version();
  EXPECT_EQ(read, CurrentVersion("SAVE.DAT"));
  struct Case {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Case> cases = {
      {"other bytes, same size and time",
       [&] {
         struct stat st {};
         ::stat(Path("SAVE.DAT").c_str(), &st);
         Write("SAVE.DAT", "CONTENT");
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ::utimensat(AT_FDCWD, Path("SAVE.DAT").c_str(), times, 0);
       }},
      {"cut short", [&] { fs::resize_file(Path("SAVE.DAT"), 3); }},
      {"replaced by a copy",
       [&] {
         Write("NEW", "content");
         fs::rename(Path("NEW"), Path("SAVE.DAT"));
       }},
      {"deleted", [&] { fs::remove(Path("SAVE.DAT")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("SAVE.DAT", "content");
    const FileVersion before = CurrentVersion("SAVE.DAT");
    c.change();
    EXPECT_NE(CurrentVersion("SAVE.DAT"), before);
  }
  EXPECT_FALSE(CurrentVersion("SAVE.DAT").present);
}

// What a save cut short leaves is put back at the next start, unless a save
// that still runs holds it: a temporary file is removed, an undo journal
// puts the old bytes back and is removed.
TEST_F(Saving, NextStartRecoversWhatAKilledSaveLeft) {
  const std::string temporary = ".zarn-0123456789abcdef.tmp";
  struct Case {
    const char* what;
    bool held;  // a running save holds the file's lock
  };
  for (const Case c : {Case{"left by a killed save", false}, Case{"of a save still running", true}}) {
    SCOPED_TRACE(c.what);
    Write("SAVE.DAT", "old bytes");
    Write(temporary, "a partial copy");
    // The journal of an in-place save killed after its first write.
    const int child = InChild([&] {
      SetBackups(false);
      fs::create_hard_link(Path("SAVE.DAT"), Path("LINK"));
      faults::Arm(Kind::Write, 2, EIO);
      SetAsker(nullptr);
      try {
        SavePatches("SAVE.DAT", {{0, "NEW"}, {4, "BYTES"}});
      } catch (const SaveFailure&) {
      }
    });
    EXPECT_EQ(child, 0);
    EXPECT_EQ(Read("SAVE.DAT"), "old bytes");  // the failed write was undone at once
    fs::remove(Path("LINK"));
    // Now as a kill leaves it: the first patch written, the journal beside it.
    Write("SAVE.DAT", "NEW bytes");
    const int held = ::open(Path(c.held ? "SAVE.DAT" : temporary).c_str(), O_RDWR | O_CLOEXEC);
    const int heldTemporary = ::open(Path(temporary).c_str(), O_RDWR | O_CLOEXEC);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    if (c.held) {
      ASSERT_EQ(::fcntl(held, F_OFD_SETLK, &lock), 0);
      ASSERT_EQ(::fcntl(heldTemporary, F_OFD_SETLK, &lock), 0);
    }
    ::close(c.held ? -1 : held);
    const std::vector<std::string> notes = RecoverInterruptedSaves({"SAVE.DAT", "MISSING.DAT"});
    ::close(heldTemporary);
    if (c.held) ::close(held);
    EXPECT_EQ(fs::exists(Path(temporary)), c.held);
    EXPECT_EQ(notes.size(), c.held ? 0u : 1u);
    for (const std::string& note : notes) EXPECT_NE(note.find(temporary), std::string::npos) << note;
    fs::remove(Path(temporary));
  }
}

// A save name as long as the folder takes: the temporary names are short,
// so the name can be saved; its NAME.bak is too long and is named in the
// question, and the save goes on only after yes.
TEST_F(Saving, LongestNameIsSavedAndItsBackupAsked) {
  const std::string name(252, 'L');
  Write(name, "abc");
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    std::string detail;
    SetAsker([&](Question question, const std::string& said) {
      EXPECT_EQ(question, Question::WithoutBackup);
      detail = said;
      return yes;
    });
    std::string what;
    const int code = FailureOf([&] { SavePatches(name, {{0, "X"}}); }, &what);
    SetAsker(nullptr);
    EXPECT_EQ(code, yes ? 0 : core::PathAccessError) << what;
    EXPECT_EQ(Read(name), yes ? "Xbc" : "abc");
    EXPECT_NE(detail.find(name + ".bak"), std::string::npos) << detail;
    EXPECT_NE(detail.find("too long"), std::string::npos) << detail;
  }
  SetBackups(false);
  SavePatches(name, {{1, "Y"}});
  EXPECT_EQ(Read(name), "XYc");
  EXPECT_EQ(Listing(), std::set<std::string>{name});
}

}  // namespace
}  // namespace storage
