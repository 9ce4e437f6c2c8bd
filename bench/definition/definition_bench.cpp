// SPDX-License-Identifier: GPL-2.0-or-later
// Loading a full definition (2050 lines with the item section).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "display/display.h"
#include "display/headless.h"
#include "editor/model/definition.h"
#include "editor/model/globals.h"
#include "editor/program.h"

namespace {

void LoadFullDefinition(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zarn-bench-def-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  fs::copy_file(fs::path(ZARN_SOURCE_DIR) / "tests/data/definitions/valid_items.cfg", dir / "ZARN.CFG",
                fs::copy_options::overwrite_existing);
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  display::HeadlessBackend backend{{}};
  display::UseBackend(&backend);
  for (auto _ : state) {
    editor::CreateGlobalTables();
    editor::LoadDefinition();
    benchmark::DoNotOptimize(editor::ItemCount);
  }
  display::SetTextMode();
  fs::current_path(old);
  fs::remove_all(dir);
}
BENCHMARK(LoadFullDefinition)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
