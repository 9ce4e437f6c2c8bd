// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as a definition for zarn unmake. It either
// refuses them with a line number (std::invalid_argument) or writes a source
// that make turns back into exactly the same bytes; anything else, a crash
// or a sanitizer report is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "tools/definition_source/make.h"
#include "tools/definition_source/unmake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string definition(reinterpret_cast<const char*>(data), size);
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
