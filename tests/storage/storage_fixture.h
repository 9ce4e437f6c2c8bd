// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A scratch game folder for the storage tests, chosen as the game folder
// while the test runs, with helpers to lay out files, folders and links.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

#include "core/runtime.h"
#include "storage/backups.h"
#include "storage/faults.h"
#include "storage/game_folder.h"

namespace storage {

namespace fs = std::filesystem;

inline std::string ContentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class GameFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zarn-storage-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    base_ = pattern;
    dir_ = base_ + "/game";
    fs::create_directory(dir_);
    fs::create_directory(base_ + "/outside");
    ASSERT_EQ(UseGameFolder(dir_), "");
    SetBackups(true);
    faults::Disarm();
  }
  void TearDown() override {
    faults::Disarm();
    UseGameFolder("");
    SetBackups(true);
    for (const auto& entry : fs::recursive_directory_iterator(base_)) {
      if (fs::is_directory(entry.symlink_status()))
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
    }
    fs::permissions(base_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(base_);
  }

  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  void Write(const std::string& name, const std::string& bytes) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    std::ofstream(Path(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  static std::string Content(const std::string& path) { return ContentOf(path); }
  std::string Read(const std::string& name) const { return Content(Path(name)); }
  // Every name in the game folder and its subfolders, relative to it.
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      names.insert(fs::relative(entry.path(), dir_).string());
    }
    return names;
  }

  std::string base_;  // holds the game folder and a folder beside it, "outside"
  std::string dir_;
};

// The failure code of `action`, or 0 when it succeeds; its message in `what`.
inline int FailureOf(const std::function<void()>& action, std::string* what = nullptr) {
  try {
    action();
  } catch (const core::RuntimeFailure& failure) {
    if (what != nullptr) *what = failure.what();
    return failure.code();
  }
  return 0;
}

}  // namespace storage
