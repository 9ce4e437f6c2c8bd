// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as a definition for zarn unmake, and as the
// side file beside it. Unmake either refuses them with a line number
// (std::invalid_argument) or writes a source that make turns back into
// exactly the same bytes; anything else, a crash or a sanitizer report is a
// finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/definition_source/make.h"
#include "tools/definition_source/unmake.h"

namespace {

// The bytes as a side file: its side: records give it back through make.
void SideFileComesBack(const std::string& side) {
  std::string records;
  try {
    records = definition_source::UnmakeSideFile(side, "ZARN.EXT");
  } catch (const std::invalid_argument&) {
    return;
  }
  if (definition_source::Make("title: x\nsave: A.SAV\nentry: a | 1 | 255 | 0\n" + records, "unmade").side.text !=
      side) {
    std::fprintf(stderr, "the side: records of unmake give another side file\n");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string definition(reinterpret_cast<const char*>(data), size);
  SideFileComesBack(definition);
  std::string source;
  try {
    source = definition_source::UnmakeDefinition(definition, "input");
  } catch (const std::invalid_argument&) {
    return 0;
  }
  std::string again;
  try {
    again = definition_source::MakeDefinition(source, "unmade");
  } catch (const std::invalid_argument& error) {
    std::fprintf(stderr, "make refused what unmake wrote: %s\n", error.what());
    std::abort();
  }
  if (again != definition) {
    std::fprintf(stderr, "make(unmake(x)) differs from x\n");
    std::abort();
  }
  return 0;
}
