// SPDX-License-Identifier: GPL-2.0-or-later
// File services: the existence test, whole-file reading, and byte-addressed
// access with its failure codes.
#include "storage/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/runtime.h"
#include "tests/support/in_child.h"

namespace storage {
namespace {

namespace fs = std::filesystem;
using test_support::InChild;

// Exercises file checks, whole-file reads and ByteFile against real files in a temporary directory
// that SetUp makes for each test and TearDown removes, so tests can reuse names like "save". Tests
// put bytes on disk with Write, call the storage function, and compare the result or read the disk
// back with Content. Expected failures go through OutcomeOf, which turns the exception into a code
// and a flag to compare.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-files-XXXXXX";
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and is copied
    // to dir_ only afterwards.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // Entries cannot be deleted from a directory its owner may not write or search, so those
    // rights are added back first.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    // The temporary stream is flushed and closed at the end of this statement, so the returned
    // path can be opened at once with its full content.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  static std::string Content(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// The failure a call ends in: its code, and whether its message names the file.
struct Outcome {
  // Zero stands for a call that ended without a failure.
  int code = 0;
  bool namesFile = false;
};

// Only core::RuntimeFailure becomes an Outcome; any other exception passes through to the caller.
Outcome OutcomeOf(const std::string& file, const std::function<void()>& f) {
  try {
    f();
  } catch (const core::RuntimeFailure& failure) {
    return {failure.code(), std::string(failure.what()).find(file) != std::string::npos};
  }
  return {};
}

TEST_F(FilesTest, OnlyExistingRegularFilesCountAsFiles) {
  const std::string file = Write("ZARN.CFG", "x");
  fs::create_directory(Path("dir"));
  fs::create_symlink(file, Path("link-to-file"));
  fs::create_symlink(Path("dir"), Path("link-to-dir"));
  fs::create_symlink(Path("nowhere"), Path("dangling"));
  // Opening a FIFO for reading normally waits for a writer, and there is none here, so a check
  // that did so would hang.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  struct Case {
    std::string name;
    bool regular;
  };
  // The last name has a NUL after a valid path: cut off there, as a C string would be, it would
  // wrongly match the existing file.
  const std::vector<Case> cases = {
      {file, true},
      {Path("link-to-file"), true},
      {Path("dir"), false},
      {Path("link-to-dir"), false},
      {Path("dangling"), false},
      {Path("missing"), false},
      {Path("fifo"), false},
      {"", false},
      {file + std::string(1, '\0') + "x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsRegularFile(c.name), c.regular) << c.name;
}

TEST_F(FilesTest, WholeFilesAreReadByteForByte) {
  std::string bytes(200000, '\0');
  // 31 is odd, so each run of 256 bytes holds every byte value once, NUL and line ends included.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 % 256);
  EXPECT_EQ(ReadWholeFile(Write("big", bytes)), bytes);
  EXPECT_EQ(ReadWholeFile(Write("empty", "")), "");
  const Outcome missing = OutcomeOf(Path("missing"), [&] { ReadWholeFile(Path("missing")); });
  EXPECT_EQ(missing.code, core::FileNotFound);
  EXPECT_TRUE(missing.namesFile);
}

TEST_F(FilesTest, ReadingPastTheEndGivesZeros) {
  ByteFile f(Write("save", "abc"));
  EXPECT_EQ(f.ReadAt(0, 3), "abc");
  // Two bytes remain from offset 1; the other three of the five asked for are zeros.
  EXPECT_EQ(f.ReadAt(1, 5), std::string("bc\0\0\0", 5));
  EXPECT_EQ(f.ReadAt(100, 2), std::string(2, '\0'));
  EXPECT_EQ(f.ReadAt(0, 0), "");
}

TEST_F(FilesTest, WritesPastTheEndMakeTheFileLonger) {
  const std::string path = Write("save", "abc");
  {
    ByteFile f(path);
    EXPECT_TRUE(f.Writable());
    f.WriteAt(1, "X");
    // The file is 3 bytes long here, so offsets 3 to 5 become a gap of zeros and the length grows
    // to 8.
    f.WriteAt(6, "YZ");
    EXPECT_EQ(f.ReadAt(0, 8), std::string("aXc\0\0\0YZ", 8));
  }
  EXPECT_EQ(Content(path), std::string("aXc\0\0\0YZ", 8));
}

TEST_F(FilesTest, FilesThatAreNotThereOrNotFilesFailWithTheirName) {
  fs::create_directory(Path("dir"));
  // A directory gives the same code as a missing name, not the PathAccessError that EISDIR maps
  // to.
  for (const std::string& name : {Path("missing"), Path("dir")}) {
    const Outcome o = OutcomeOf(name, [&] { ByteFile f(name); });
    EXPECT_EQ(o.code, core::FileNotFound) << name;
    EXPECT_TRUE(o.namesFile) << name;
  }
}

TEST_F(FilesTest, AReadOnlyFileIsReadableButWritingItFails) {
  const std::string path = Write("save", "data");
  ::chmod(path.c_str(), 0444);
  ::chmod(dir_.c_str(), 0755);
  // mkdtemp creates the directory with mode 0700; the modes set above let users other than the
  // owner reach and read the file. The child's exit status tells which step failed: 1 for opening
  // or reading, 2 for the wrong failure on writing.
  EXPECT_EQ(InChild(
                [&] {
                  ByteFile f(path);
                  if (f.Writable() || f.ReadAt(0, 4) != "data") ::_exit(1);
                  const Outcome o = OutcomeOf(path, [&] { f.WriteAt(0, "x"); });
                  if (o.code != core::PermissionDenied || !o.namesFile) ::_exit(2);
                },
                true),
            0);
  EXPECT_EQ(Content(path), "data");
}

TEST_F(FilesTest, AFullDiskIsFailure61) {
  const std::string path = Write("save", std::string(90, 'a'));
  EXPECT_EQ(InChild([&] {
              // A file size limit stands in for a full disk: writes beyond it
              // come up short and then fail with EFBIG instead of a signal.
              std::signal(SIGXFSZ, SIG_IGN);
              // The file holds 90 bytes and the write covers offsets 95 to 114, so only the five
              // bytes up to offset 99 fit under the limit. The limit holds for the whole process,
              // which is why it is set in the child.
              const rlimit limit{100, 100};
              if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
              ByteFile f(path);
              const Outcome o = OutcomeOf(path, [&] { f.WriteAt(95, std::string(20, 'b')); });
              if (o.code != core::DiskFull || !o.namesFile) ::_exit(2);
            }),
            0);
}

TEST(FailureCodes, SystemErrorsMapToTheProgramsCodes) {
  const std::vector<std::pair<int, int>> cases = {
      {ENOENT, core::FileNotFound},    {EACCES, core::PermissionDenied}, {EPERM, core::PermissionDenied},
      {EROFS, core::PermissionDenied}, {ENOSPC, core::DiskFull},         {EFBIG, core::DiskFull},
      {EDQUOT, core::DiskFull},        {ENOMEM, core::OutOfMemory},      {EIO, core::PathAccessError},
      {EISDIR, core::PathAccessError},
  };
  for (const auto& [error, code] : cases) EXPECT_EQ(FailureCodeForErrno(error), code) << "errno " << error;
}

}  // namespace
}  // namespace storage
