// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whole files for the tests of zarn, written and read without the program's
// own storage module (which is under test).
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace zarn_test {

inline std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void Spit(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace zarn_test
