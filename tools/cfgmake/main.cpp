// SPDX-License-Identifier: GPL-2.0-or-later
// zarn-cfgmake SOURCE OUTPUT | --version
// Writes the definition file OUTPUT (ZARN.CFG, Johab, CR LF, fixed layout)
// from the readable UTF-8 source SOURCE.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "core/version.h"
#include "tools/cfgmake/cfgmake.h"

int main(int argc, char** argv) {
  if (core::PrintVersionIfAsked(argc, argv, "zarn-cfgmake")) return 0;
  if (argc != 3) {
    std::fprintf(stderr, "usage: zarn-cfgmake SOURCE OUTPUT\n");
    return 64;
  }
  try {
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) throw std::runtime_error(std::string(argv[1]) + ": cannot read");
    std::ostringstream source;
    source << in.rdbuf();
    const std::string definition = cfgmake::MakeDefinition(source.str(), argv[1]);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << definition;
    out.close();
    if (!out) throw std::runtime_error(std::string(argv[2]) + ": cannot write");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "zarn-cfgmake: %s\n", error.what());
    return 1;
  }
  return 0;
}
