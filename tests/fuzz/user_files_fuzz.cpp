// SPDX-License-Identifier: GPL-2.0-or-later
// A settings file of any bytes: what is read back is KEY=VALUE lines that
// the check accepted, with no line break or zero byte in them; a file that
// is not trusted is set aside and none of it is read.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "storage/user_files.h"

namespace {

namespace fs = std::filesystem;

const std::string& SettingsPath() {
  static const std::string path = [] {
    char pattern[] = "/tmp/zarn-fuzz-settings-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) std::abort();
    static const std::string base = pattern;
    std::atexit([] { fs::remove_all(base); });
    ::setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    fs::create_directories(base + "/zarnedit");
    return storage::UserFilePath(storage::UserFile::Settings);
  }();
  return path;
}

bool Known(const std::string& key, const std::string& value) {
  return (key == "scale" || key == "fullscreen") && value.size() < 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& path = SettingsPath();
  fs::remove(path + ".corrupt");
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const storage::KeyValues lines = storage::ReadUserFile(storage::UserFile::Settings, Known);
  for (const auto& [key, value] : lines) {
    if (!Known(key, value) || key.find_first_of(std::string("\n\0=", 3)) != std::string::npos ||
        value.find_first_of(std::string("\n\0", 2)) != std::string::npos) {
      std::abort();
    }
  }
  // Untrusted: set aside whole, nothing read.
  if (fs::exists(path + ".corrupt") && (!lines.empty() || fs::exists(path))) std::abort();
  return 0;
}
