// SPDX-License-Identifier: GPL-2.0-or-later
// zarn find --checksum's search, in the process, on two saves of a size
// that differ in every 97th byte, against one pass of CRC-32/ISO-HDLC over
// the same bytes in the same run: the search runs through every block start
// of a small save and stops at its budget in a large one, so its time over
// the pass's (the passes column: search time / one pass) grows with the
// size until the budget holds it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "editor/model/checksum.h"
#include "tools/zarn/find_extended.h"

namespace {

std::string Save(std::size_t size, bool second) {
  std::string bytes(size, '\0');
  std::mt19937 random(7);
  for (char& c : bytes) c = static_cast<char>(random());
  if (second) {
    for (std::size_t i = 0; i < size; i += 97) bytes[i] = static_cast<char>(bytes[i] + 1);
  }
  return bytes;
}

template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ChecksumSearch(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0));
  const std::string a = Save(size, false), b = Save(size, true);
  std::vector<std::uint32_t> out;
  double pass = 0, search = 0;
  std::size_t starts = 0;
  for (auto _ : state) {
    pass += Seconds([&] {
      editor::PrefixChecksums(*editor::FindChecksum("CRC-32/ISO-HDLC"), a, out);
      benchmark::DoNotOptimize(out.data());
    });
    search += Seconds([&] {
      const zarn::ChecksumsFound found = zarn::GuessChecksums(a, b);
      starts = found.starts;
      benchmark::DoNotOptimize(found.guesses.data());
    });
  }
  state.counters["starts"] = static_cast<double>(starts);
  state.counters["passes"] = search / pass;
}
BENCHMARK(BM_ChecksumSearch)->Arg(256)->Arg(2048)->Arg(16384)->Arg(262144)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
