// SPDX-License-Identifier: GPL-2.0-or-later
// Loading a full definition (2050 lines with the item section) as the
// program does at start, beside its anchor: the same file read with fread
// and every line of it parsed as a field by the definition's own reader,
// the least a load can do. The ratio is printed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/support/figures.h"
#include "core/runtime.h"
#include "display/display.h"
#include "display/headless.h"
#include "editor/model/definition.h"
#include "editor/model/definition_reader.h"
#include "editor/model/globals.h"
#include "editor/program.h"

namespace {

namespace fs = std::filesystem;

// A game folder holding only the full definition, made the current
// directory for as long as it lives.
class DefinitionFolder {
 public:
  DefinitionFolder() : dir_(fs::temp_directory_path() / ("zarn-bench-def-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    fs::copy_file(fs::path(ZARN_SOURCE_DIR) / "tests/data/definitions/valid_items.cfg", dir_ / "ZARN.CFG",
                  fs::copy_options::overwrite_existing);
    fs::current_path(dir_);
  }
  ~DefinitionFolder() {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  DefinitionFolder(const DefinitionFolder&) = delete;
  DefinitionFolder& operator=(const DefinitionFolder&) = delete;

 private:
  fs::path old_ = fs::current_path();
  fs::path dir_;
};

void SetCounter(benchmark::State& state) {
  state.counters["per_load"] =
      benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void LoadFullDefinition(benchmark::State& state) {
  const DefinitionFolder folder;
  display::HeadlessBackend backend{{}};
  display::UseBackend(&backend);
  for (auto _ : state) {
    editor::CreateGlobalTables();
    editor::LoadDefinition();
    benchmark::DoNotOptimize(editor::ItemCount);
  }
  display::SetTextMode();
  display::UseBackend(nullptr);
  SetCounter(state);
}
BENCHMARK(LoadFullDefinition)->Unit(benchmark::kMicrosecond);

// The anchor: fopen, fread of the whole file, and each of its lines read
// as a line field until the reader reaches the end.
void FreadAndParse(benchmark::State& state) {
  const DefinitionFolder folder;
  std::string bytes;
  for (auto _ : state) {
    std::FILE* file = std::fopen("ZARN.CFG", "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open ZARN.CFG");
      break;
    }
    bytes.resize(static_cast<std::size_t>(fs::file_size("ZARN.CFG")));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    std::fclose(file);
    editor::DefinitionReader in(bytes);
    std::size_t fields = 0;
    try {
      for (;;) benchmark::DoNotOptimize(in.ReadLineField()), ++fields;
    } catch (const core::RuntimeFailure&) {
      // The end of the file.
    }
    benchmark::DoNotOptimize(fields);
  }
  SetCounter(state);
}
BENCHMARK(FreadAndParse)->Unit(benchmark::kMicrosecond);

void PrintRatio(const figures::Reporter& reporter) {
  const auto load = reporter.Figure("LoadFullDefinition"), anchor = reporter.Figure("FreadAndParse");
  if (!load || !anchor) return;
  std::printf("\ndefinition load %.2f us, %.2f x fread + parse (%.2f us)\n", *load * 1e6, *load / *anchor,
              *anchor * 1e6);
}

}  // namespace

int main(int argc, char** argv) { return figures::Main(argc, argv, "per_load", PrintRatio); }
