// SPDX-License-Identifier: GPL-2.0-or-later
// zarn-icongen: draws the program's icon from its own glyphs.
//
//   zarn-icongen DIR N...       writes DIR/hicolor/NxN/apps/zarnedit.png for
//                               each size N, as the desktop's icon themes
//                               keep them
//   zarn-icongen --size N FILE  writes one size into FILE
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <string>

#include "core/standard_output.h"
#include "core/version.h"
#include "tools/icongen/icon.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: zarn-icongen DIR N...\n"
               "       zarn-icongen --size N FILE.png\n");
  return 64;
}

void WriteSize(int size, const std::string& path) { icongen::WriteIconPng(path, icongen::DrawIcon(size), size); }

// A size in pixels, or 0 when the text is not a number.
int SizeArgument(const char* text) {
  char* end = nullptr;
  const long size = std::strtol(text, &end, 10);
  return end != text && *end == '\0' && size > 0 && size <= 4096 ? static_cast<int>(size) : 0;
}

// Writes nothing unless every size is a number, so that a usage error
// leaves no half-made theme behind.
bool WriteTheme(const std::string& dir, int count, char** sizes) {
  for (int k = 0; k < count; ++k) {
    if (SizeArgument(sizes[k]) == 0) return false;
  }
  for (int k = 0; k < count; ++k) {
    const int size = SizeArgument(sizes[k]);
    const std::string n = std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(dir) / "hicolor" / (n + "x" + n) / "apps";
    std::filesystem::create_directories(folder);
    WriteSize(size, (folder / "zarnedit.png").string());
  }
  return true;
}

int Start(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarn-icongen")) return 0;
  try {
    if (argc >= 3 && argv[1][0] != '-') {
      if (!WriteTheme(argv[1], argc - 2, argv + 2)) return Usage();
    } else if (argc == 4 && std::string(argv[1]) == "--size" && SizeArgument(argv[2]) > 0) {
      WriteSize(SizeArgument(argv[2]), argv[3]);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "zarn-icongen: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

// Whatever the run wrote on standard output must have arrived.
int main(int argc, char** argv) { return core::EndWithOutputChecked("zarn-icongen", Start(argc, argv)); }
