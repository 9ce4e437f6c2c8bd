// SPDX-License-Identifier: GPL-2.0-or-later
// Save-file names from a definition, looked up in a game folder that holds
// case variants, subfolders and symlinks leading in and out: a name that is
// found must be a regular file inside the folder, whatever its bytes.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/game_folder.h"

namespace {

namespace fs = std::filesystem;

std::string Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/zarn-fuzz-names-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    static const std::string base = pattern;
    std::atexit([] { fs::remove_all(base); });
    const std::string game = base + "/game";
    fs::create_directories(game + "/SAVE/Deep");
    fs::create_directories(base + "/outside");
    for (const char* name : {"STAR1.SAV", "star1.sav", "Star2.Sav", "SAVE/A.SAV", "SAVE/Deep/b.sav"}) {
      std::ofstream(game + "/" + name) << name;
    }
    std::ofstream(base + "/outside/X.SAV") << "outside";
    fs::create_symlink("STAR1.SAV", game + "/in.lnk");
    fs::create_symlink("../outside/X.SAV", game + "/up.lnk");
    fs::create_symlink(base + "/outside", game + "/SAVE/out.lnk");
    fs::create_symlink("../..", game + "/SAVE/Deep/top.lnk");
    fs::create_symlink("loop.lnk", game + "/loop.lnk");
    if (!storage::UseGameFolder(game).empty()) std::abort();
    return fs::canonical(game).string();
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string root = Folder();
  const std::string name(reinterpret_cast<const char*>(data), size);
  const storage::Lookup found = storage::LookUp(name);
  if (found.found != storage::Found::Yes) return 0;
  const fs::path file = fs::path(root) / found.path;
  std::error_code error;
  const fs::path real = fs::canonical(file, error);
  if (error || !fs::is_regular_file(real) || real.string().rfind(root + "/", 0) != 0 ||
      found.path.find("..") != std::string::npos) {
    std::fprintf(stderr, "name \"%s\" found %s, outside the folder or no file\n", name.c_str(), found.path.c_str());
    std::abort();
  }
  return 0;
}
