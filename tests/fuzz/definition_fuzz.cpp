// SPDX-License-Identifier: GPL-2.0-or-later
// libFuzzer target: any bytes as ZARN.CFG. Loading must end in one of the
// program's own outcomes (loaded, a run-time failure with its code, or a
// program end); anything else, a crash or a sanitizer report is a finding.
//
// The definition is read from the working directory, so the first input
// moves the process into a scratch directory for the rest of the run: give
// writable corpus directories and -artifact_prefix as absolute paths.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/runtime.h"
#include "display/display.h"
#include "display/headless.h"
#include "editor/model/definition.h"
#include "editor/model/globals.h"
#include "editor/program.h"

namespace {

std::string scratch;

void RemoveScratch() {
  std::remove((scratch + "/" + editor::DefinitionFileName).c_str());
  ::rmdir(scratch.c_str());
}

void EnterScratchDirectory() {
  if (!scratch.empty()) return;
  char pattern[] = "/tmp/zarn-fuzz-XXXXXX";
  if (::mkdtemp(pattern) == nullptr || ::chdir(pattern) != 0) {
    std::perror("definition fuzzer: scratch directory");
    std::abort();
  }
  scratch = pattern;
  std::atexit(RemoveScratch);
}

void WriteDefinition(const std::uint8_t* data, std::size_t size) {
  std::FILE* f = std::fopen(editor::DefinitionFileName, "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    std::perror("definition fuzzer: writing ZARN.CFG");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EnterScratchDirectory();
  WriteDefinition(data, size);
  static display::HeadlessBackend backend{{}};
  display::UseBackend(&backend);
  editor::CreateGlobalTables();
  try {
    editor::LoadDefinition();
  } catch (const core::RuntimeFailure&) {
  } catch (const core::ProgramEnd&) {
  }
  display::SetTextMode();
  return 0;
}
