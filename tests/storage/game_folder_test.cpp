// SPDX-License-Identifier: GPL-2.0-or-later
// The game folder: choosing it, DOS name lookup inside it, the names that
// are refused, and the definition file with its size limit.
#include "storage/game_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "storage/backups.h"
#include "storage/faults.h"
#include "storage/save_file.h"
#include "storage_fixture.h"
#include "tests/support/in_child.h"

namespace storage {
namespace {

using DosNames = GameFolderTest;
using Confinement = GameFolderTest;
using Definition = GameFolderTest;
using ChoosingTheFolder = GameFolderTest;

// Game folders as they come off old media: what a definition's name finds.
TEST_F(DosNames, GameFolderTable) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::string name;
    std::string found;  // "" for a missing file
    bool saysCase;      // standard error names the case variants
  };
  const std::vector<Case> cases = {
      {"exact case", {"STAR1.SAV"}, "STAR1.SAV", "STAR1.SAV", false},
      {"lower case on disk", {"star1.sav"}, "STAR1.SAV", "star1.sav", false},
      {"mixed case on disk", {"Star1.Sav"}, "sTAR1.sav", "Star1.Sav", false},
      {"two names, the exact one wins", {"STAR1.SAV", "star1.sav"}, "star1.sav", "star1.sav", false},
      {"two names, none exact: first in byte order", {"star1.SAV", "Star1.sav"}, "STAR1.SAV", "Star1.sav", true},
      {"DOS path with backslash", {"SAVE/STAR1.SAV"}, "SAVE\\STAR1.SAV", "SAVE/STAR1.SAV", false},
      {"backslash and case in every folder",
       {"save/slot/star1.sav"},
       "SAVE\\SLOT\\STAR1.SAV",
       "save/slot/star1.sav",
       false},
      {"both separators", {"Saves/Slot/Star1.sav"}, "saves/SLOT\\star1.SAV", "Saves/Slot/Star1.sav", false},
      {"only case-insensitive in a subfolder",
       {"GAME/Data/STAR1.SAV"},
       "GAME\\DATA\\star1.sav",
       "GAME/Data/STAR1.SAV",
       false},
      {"doubled and dot components", {"SAVE/STAR1.SAV"}, "save\\\\.\\star1.sav", "SAVE/STAR1.SAV", false},
      {"no such file", {"STAR2.SAV"}, "STAR1.SAV", "", false},
      {"no such folder", {"STAR1.SAV"}, "SAVE\\STAR1.SAV", "", false},
      // Only ASCII letters fold: these two bytes differ by 0x20 too.
      {"Johab bytes do not fold", {"\xC1X.SAV"}, "\xE1x.sav", "", false},
      // Nor does the second byte of a Johab character (88 61 is 가).
      {"second bytes of Johab do not fold", {"\x88\x41.DAT"}, "\x88\x61.DAT", "", false},
      {"a one-byte letter after a Johab character folds",
       {"\x88\x61"
        "A.DAT"},
       "\x88\x61\x61.dat",
       "\x88\x61"
       "A.DAT",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    ASSERT_EQ(UseGameFolder(dir_), "");
    for (const std::string& file : c.files) Write(file, file);
    testing::internal::CaptureStderr();
    const Lookup found = LookUp(c.name);
    LookUp(c.name);  // said once only
    const std::string err = testing::internal::GetCapturedStderr();
    if (c.found.empty()) {
      EXPECT_EQ(found.found, Found::Missing);
      EXPECT_TRUE(FileMissing(c.name));
      continue;
    }
    EXPECT_EQ(found.found, Found::Yes) << found.reason;
    EXPECT_EQ(found.path, c.found);
    EXPECT_FALSE(FileMissing(c.name));
    if (c.saysCase) {
      EXPECT_NE(err.find("several names match"), std::string::npos) << err;
      EXPECT_EQ(err.find("several names match"), err.rfind("several names match")) << err;
    } else {
      EXPECT_EQ(err, "");
    }
    // Reading and saving reach the file that was found, and no other.
    const std::set<std::string> before = Listing();
    SetBackups(false);
    SavePatches(c.name, {{0, "#"}});
    EXPECT_EQ(Read(c.found), "#" + c.found.substr(1));
    EXPECT_EQ(Listing(), before);
    SaveFile file(c.name);
    EXPECT_EQ(file.ReadAt(0, 2), "#" + c.found.substr(1, 1));
  }
}

TEST_F(DosNames, DefinitionIsFoundInAnyCase) {
  for (const std::string name : {"ZARN.CFG", "zarn.cfg", "Zarn.Cfg"}) {
    SCOPED_TRACE(name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    ASSERT_EQ(UseGameFolder(dir_), "");
    EXPECT_TRUE(DefinitionMissing());
    Write(name, "definition " + name);
    EXPECT_FALSE(DefinitionMissing());
    EXPECT_EQ(ReadDefinition(), "definition " + name);
  }
}

// Names that would reach outside the game folder, or something that is no
// file, are refused; symlinks that stay inside work.
TEST_F(Confinement, RefusedNamesTable) {
  Write("inside.sav", "in");
  Write("sub/deep.sav", "deep");
  std::ofstream(base_ + "/outside/outside.sav") << "out";
  const std::string real = fs::canonical(dir_);
  const auto link = [&](const std::string& target, const std::string& name) { fs::create_symlink(target, Path(name)); };
  link("inside.sav", "link-in");
  link("sub/deep.sav", "link-sub");
  link(real + "/inside.sav", "link-abs-in");
  link(base_ + "/outside/outside.sav", "link-out");
  link("../outside/outside.sav", "link-up");
  link("../inside.sav", "sub/link-back");
  link("/dev/null", "link-dev");
  link("/proc/self/status", "link-proc");
  link("loop", "loop");
  link("sub", "dirlink");
  link(base_ + "/outside", "dirlink-out");
  link("sub/../../outside/outside.sav", "link-sneak");
  ASSERT_EQ(::mkfifo(Path("pipe.sav").c_str(), 0600), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Path("sock.sav").c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  fs::create_directory(Path("folder.sav"));

  struct Case {
    std::string name;
    Found found;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"inside.sav", Found::Yes, "inside.sav"},
      {"sub/../inside.sav", Found::Yes, "inside.sav"},
      {"../outside/outside.sav", Found::Refused, ""},
      {"..\\outside\\outside.sav", Found::Refused, ""},
      {"sub/../../outside/outside.sav", Found::Refused, ""},
      {"/etc/passwd", Found::Refused, ""},
      {base_ + "/outside/outside.sav", Found::Refused, ""},
      {"\\GAME\\X.SAV", Found::Refused, ""},
      {"C:\\GAME\\X.SAV", Found::Refused, ""},
      {"/proc/self/mem", Found::Refused, ""},
      {"/sys/kernel/notes", Found::Refused, ""},
      {"/dev/zero", Found::Refused, ""},
      {"link-in", Found::Yes, "inside.sav"},
      {"LINK-SUB", Found::Yes, "sub/deep.sav"},
      {"link-abs-in", Found::Yes, "inside.sav"},
      {"sub\\link-back", Found::Yes, "inside.sav"},
      {"dirlink\\deep.sav", Found::Yes, "sub/deep.sav"},
      {"link-out", Found::Refused, ""},
      {"link-up", Found::Refused, ""},
      {"link-sneak", Found::Refused, ""},
      {"link-dev", Found::Refused, ""},
      {"link-proc", Found::Refused, ""},
      {"dirlink-out/outside.sav", Found::Refused, ""},
      {"loop", Found::Refused, ""},
      {"pipe.sav", Found::Refused, ""},
      {"sock.sav", Found::Refused, ""},
      {"folder.sav", Found::Missing, ""},
      {"sub", Found::Missing, ""},
      {"..", Found::Refused, ""},
      {"sub/..", Found::Refused, ""},
      {"", Found::Missing, ""},
      {std::string("in\0side.sav", 11), Found::Refused, ""},
      {"nothing.sav", Found::Missing, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Lookup found = LookUp(c.name);
    EXPECT_EQ(found.found, c.found) << found.reason;
    EXPECT_EQ(found.path, c.path);
    if (c.found == Found::Refused) {
      EXPECT_FALSE(found.reason.empty());
    }
    EXPECT_EQ(FileMissing(c.name), c.found != Found::Yes);
    if (c.found != Found::Yes) {
      EXPECT_EQ(FailureOf([&] { SaveFile file(c.name); }), core::FileNotFound);
      EXPECT_EQ(FailureOf([&] { SavePatches(c.name, {{0, "X"}}); }), core::FileNotFound);
    }
  }
  ::close(sock);
  EXPECT_EQ(Content(base_ + "/outside/outside.sav"), "out");
}

TEST_F(Confinement, RefusalIsReportedOnceWithItsReason) {
  fs::create_symlink(base_ + "/outside/outside.sav", Path("away.sav"));
  std::ofstream(base_ + "/outside/outside.sav") << "out";
  testing::internal::CaptureStderr();
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(FileMissing("away.sav"));
  EXPECT_TRUE(FileMissing("../x.sav"));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"away.sav\" refused"), std::string::npos) << err;
  EXPECT_NE(err.find("outside the game folder"), std::string::npos) << err;
  EXPECT_EQ(err.find("\"away.sav\" refused"), err.rfind("\"away.sav\" refused")) << err;
  EXPECT_NE(err.find("\"../x.sav\" refused"), std::string::npos) << err;
}

// A symlink swapped in for a folder on the way, after the name was looked
// up once, is not followed the next time.
TEST_F(Confinement, FolderSwappedForASymlinkIsNotFollowed) {
  Write("SAVE/A.SAV", "mine");
  std::ofstream(base_ + "/outside/A.SAV") << "theirs";
  ASSERT_EQ(LookUp("SAVE\\A.SAV").found, Found::Yes);
  fs::remove_all(Path("SAVE"));
  fs::create_symlink(base_ + "/outside", Path("SAVE"));
  EXPECT_EQ(LookUp("SAVE\\A.SAV").found, Found::Refused);
  EXPECT_EQ(FailureOf([] { SavePatches("SAVE\\A.SAV", {{0, "X"}}); }), core::FileNotFound);
  EXPECT_EQ(Content(base_ + "/outside/A.SAV"), "theirs");
}

// Even where the game folder itself lies in a view of the system, its files
// are no save files.
TEST_F(Confinement, FilesOfProcAndSysAreRefused) {
  for (const auto& [folder, name] : {std::pair{"/proc/self", "status"}, std::pair{"/sys/kernel", "notes"}}) {
    SCOPED_TRACE(folder);
    ASSERT_EQ(UseGameFolder(folder), "");
    const Lookup found = LookUp(name);
    EXPECT_EQ(found.found, Found::Refused);
    EXPECT_NE(found.reason.find("view of the system"), std::string::npos) << found.reason;
  }
}

TEST_F(Definition, SizeLimitRefusesLargeFilesBeforeReadingThem) {
  struct Case {
    std::int64_t size;
    int code;
  };
  const std::vector<Case> cases = {
      {DefinitionSizeLimit, 0},
      {DefinitionSizeLimit + 1, core::DefinitionTooLarge},
      {5 * 1024 * 1024, core::DefinitionTooLarge},
      {std::int64_t{1} << 30, core::DefinitionTooLarge},  // sparse: takes no room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    Write("ZARN.CFG", "x");
    fs::resize_file(Path("ZARN.CFG"), static_cast<std::uintmax_t>(c.size));
    faults::Disarm();
    std::string what;
    std::string content;
    EXPECT_EQ(FailureOf([&] { content = ReadDefinition(); }, &what), c.code);
    if (c.code == 0) {
      EXPECT_EQ(static_cast<std::int64_t>(content.size()), c.size);
    } else {
      EXPECT_NE(what.find(Path("ZARN.CFG")), std::string::npos) << what;
      EXPECT_NE(what.find(std::to_string(c.size)), std::string::npos) << what;
      EXPECT_EQ(faults::Calls(faults::Kind::Read), 0) << "the file was read";
    }
  }
}

// A load asks whether the definition is there, then reads it: the file is
// looked up and opened once, and read as it was found.
TEST_F(Definition, IsOpenedOnceForTheQuestionAndTheRead) {
  Write("ZARN.CFG", "first");
  faults::Disarm();
  ASSERT_FALSE(DefinitionMissing());
  fs::rename(Path("ZARN.CFG"), Path("OTHER"));
  Write("ZARN.CFG", "second");
  EXPECT_EQ(ReadDefinition(), "first");
  EXPECT_EQ(faults::Calls(faults::Kind::Open), 1);
  EXPECT_EQ(ReadDefinition(), "second") << "a read on its own looks the file up again";
  EXPECT_EQ(faults::Calls(faults::Kind::Open), 2);
}

// The definition is only read: a symlink to it is followed wherever it
// leads (one definition shared by several folders), but it must be a
// regular file on a disk, and the size limit holds there too.
TEST_F(Definition, SymlinkIsFollowedToARegularFileOnly) {
  std::ofstream(base_ + "/outside/shared.cfg") << "shared";
  std::ofstream(base_ + "/outside/huge.cfg") << "x";
  fs::resize_file(base_ + "/outside/huge.cfg", std::uintmax_t{1} << 30);
  ASSERT_EQ(::mkfifo((base_ + "/outside/fifo").c_str(), 0600), 0);
  struct Case {
    std::string target;
    bool missing;
    int code;  // of ReadDefinition
    std::string says;
  };
  const std::vector<Case> cases = {
      {base_ + "/outside/shared.cfg", false, 0, ""},
      {"../outside/shared.cfg", false, 0, ""},
      {base_ + "/outside/huge.cfg", false, core::DefinitionTooLarge, ""},
      {base_ + "/outside/fifo", true, core::FileNotFound, "no regular file"},
      {"/dev/zero", true, core::FileNotFound, "no regular file"},
      {"/proc/self/status", true, core::FileNotFound, "view of the system"},
      {base_ + "/outside", true, core::FileNotFound, "a folder"},
      {base_ + "/nowhere", true, core::FileNotFound, ""},
  };
  // Each case under a name of its own case, since a reason is said once per
  // name.
  const std::vector<std::string> names = {"zarn.cfg", "Zarn.cfg", "zArn.cfg", "zaRn.cfg",
                                          "zarN.cfg", "zarn.Cfg", "zarn.cFg", "zarn.cfG"};
  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    const std::string& name = names[k];
    SCOPED_TRACE(c.target);
    for (const std::string& other : names) fs::remove(Path(other));
    fs::create_symlink(c.target, Path(name));
    faults::Disarm();
    testing::internal::CaptureStderr();
    EXPECT_EQ(DefinitionMissing(), c.missing);
    DefinitionMissing();
    const std::string err = testing::internal::GetCapturedStderr();
    std::string content;
    EXPECT_EQ(FailureOf([&] { content = ReadDefinition(); }), c.code);
    if (c.code == 0) {
      EXPECT_EQ(content, "shared");
    }
    EXPECT_EQ(faults::Calls(faults::Kind::Read), c.code == 0 ? 2 : 0);
    // A device or a FIFO is refused by what the name leads to, never opened.
    if (c.says == "no regular file") {
      EXPECT_EQ(faults::Calls(faults::Kind::Open), 0);
    }
    if (c.says.empty()) {
      EXPECT_EQ(err, "");
    } else {
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      EXPECT_EQ(err.find(name), err.rfind(name)) << "said more than once: " << err;
    }
  }
}

// Where a folder and a file differ only in case, a save name finds the
// file, whichever comes first, and standard error says so once.
TEST_F(DosNames, FileComesBeforeAFolderOfTheSameName) {
  for (const std::string folder : {"SAVE.DAT", "Save.dat"}) {
    SCOPED_TRACE(folder);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    ASSERT_EQ(UseGameFolder(dir_), "");
    Write(folder + "/inside", "x");
    Write("save.dat", "file");
    testing::internal::CaptureStderr();
    const Lookup found = LookUpSave("SAVE.DAT");
    EXPECT_FALSE(FileMissing("SAVE.DAT"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(found.found, Found::Yes) << found.reason;
    EXPECT_EQ(found.path, "save.dat");
    EXPECT_NE(err.find(folder + " is a folder; using the file save.dat"), std::string::npos) << err;
    SetBackups(false);
    SavePatches("SAVE.DAT", {{0, "F"}});
    EXPECT_EQ(Read("save.dat"), "File");
  }
}

// The definition is only ever read: a save name that finds it (by its own
// name, in other case, through a symlink) is refused.
TEST_F(Confinement, DefinitionIsNeverASaveFile) {
  Write("ZARN.CFG", "definition");
  fs::create_symlink("ZARN.CFG", Path("LINK.SAV"));
  for (const std::string name : {"ZARN.CFG", "zarn.cfg", "LINK.SAV"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(LookUpSave(name).found, Found::Refused);
    EXPECT_NE(LookUpSave(name).reason.find("is the definition file"), std::string::npos) << LookUpSave(name).reason;
    EXPECT_TRUE(FileMissing(name));
    EXPECT_EQ(FailureOf([&] { SaveFile file(name); }), core::FileNotFound);
    EXPECT_EQ(FailureOf([&] { SavePatches(name, {{0, "X"}}); }), core::FileNotFound);
    EXPECT_EQ(LookUp(name).found, Found::Yes);  // found as a file, for what only reads it
  }
  EXPECT_EQ(Read("ZARN.CFG"), "definition");
}

// Out of file descriptors is said as such, not taken for a missing file.
TEST_F(Definition, TooManyOpenFilesIsSaidAsSuch) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks need file descriptors of their own";
#endif
  Write("ZARN.CFG", "definition");
  Write("SAVE.DAT", "save");
  EXPECT_EQ(test_support::InChild([] {
              rlimit limit{};
              ::getrlimit(RLIMIT_NOFILE, &limit);
              limit.rlim_cur = 3;
              ::setrlimit(RLIMIT_NOFILE, &limit);
              std::string what;
              const int definition = FailureOf([] { DefinitionMissing(); }, &what);
              const bool said = what.find(std::strerror(EMFILE)) != std::string::npos;
              const int save = FailureOf([] { FileMissing("SAVE.DAT"); }, &what);
              if (definition != core::PathAccessError || save != core::PathAccessError || !said ||
                  what.find(std::strerror(EMFILE)) == std::string::npos) {
                ::_exit(1);
              }
            }),
            0);
}

TEST_F(ChoosingTheFolder, FolderOrItsDefinitionFile) {
  Write("ZARN.CFG", "upper");
  Write("other.cfg", "other");
  fs::create_directory(base_ + "/빈 폴더 (empty)");
  ASSERT_EQ(::mkfifo((base_ + "/fifo").c_str(), 0600), 0);
  struct Case {
    std::string path;
    bool ok;
    std::string definition;  // what ReadDefinition gives, "" for missing
  };
  const std::vector<Case> cases = {
      {dir_, true, "upper"},
      {dir_ + "/", true, "upper"},
      {Path("ZARN.CFG"), true, "upper"},
      {Path("other.cfg"), true, "other"},
      {base_ + "/빈 폴더 (empty)", true, ""},
      {base_ + "/missing", false, ""},
      {base_ + "/fifo", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(UseGameFolder(dir_), "");
    const std::string reason = UseGameFolder(c.path);
    EXPECT_EQ(reason.empty(), c.ok) << reason;
    if (!c.ok) {
      EXPECT_NE(reason.find(c.path), std::string::npos) << reason;
      EXPECT_EQ(ReadDefinition(), "upper");  // the previous choice stays
      continue;
    }
    EXPECT_EQ(DefinitionMissing(), c.definition.empty());
    if (!c.definition.empty()) {
      EXPECT_EQ(ReadDefinition(), c.definition);
    }
  }
  // Back to the default: the current folder at each lookup.
  UseGameFolder("");
  const fs::path before = fs::current_path();
  fs::current_path(dir_);
  EXPECT_EQ(ReadDefinition(), "upper");
  fs::current_path(base_);
  EXPECT_TRUE(DefinitionMissing());
  fs::current_path(before);
}

}  // namespace
}  // namespace storage
