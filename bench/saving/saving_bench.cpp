// SPDX-License-Identifier: GPL-2.0-or-later
// The cost of a save, for a 1 KiB and a 100 MiB save file with 100 entries
// spread over it, on the disk that holds /tmp (or $TMPDIR):
//  - AtomicReplace: the anchor, an atomic replace written with plain system
//    calls: copy the file in the kernel beside it, write the entries, flush,
//    rename over the file, flush the folder;
//  - InPlaceWrite: the entries written into the file in place (the save as
//    it was before saves became transactions; no flush);
//  - Transaction: the save as it is now (lock, look at the version, copy
//    beside the file, patch, flush, look again, rename, flush the folder),
//    without a backup;
//  - FirstSaveWithBackup: the same as the first save of a file in a run,
//    which also keeps the old file as NAME.bak (a second name of it, flushed);
//  - ChangedCheck: looking at the file again before a save (identity, size,
//    modification and change time).
// After the usual table, each figure is printed as a ratio to the anchor of
// the same size, measured in the same run.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "storage/backups.h"
#include "storage/files.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"

namespace {

namespace fs = std::filesystem;

constexpr int Entries = 100;

class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp ? tmp : "/tmp") + "/zarn-bench-saving-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder");
    path_ = pattern;
    storage::UseGameFolder(path_);
  }
  ~Folder() {
    storage::UseGameFolder("");
    fs::remove_all(path_);
  }
  // A save file at rest, as a game leaves it: written and on the disk, not
  // waiting in the cache to be written.
  std::string Make(const std::string& name, std::int64_t size) const {
    std::string path = path_ + "/" + name;
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      std::string chunk(1 << 20, '\0');
      for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>(i * 31 % 253);
      for (std::int64_t left = size; left > 0; left -= static_cast<std::int64_t>(chunk.size())) {
        out.write(chunk.data(), static_cast<std::streamsize>(std::min(left, static_cast<std::int64_t>(chunk.size()))));
      }
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ::fsync(fd);
    ::close(fd);
    return path;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// 100 entries of 1 to 4 bytes, evenly over the file.
std::vector<storage::Patch> Patches(std::int64_t size, int round) {
  std::vector<storage::Patch> patches;
  patches.reserve(Entries);
  for (int i = 0; i < Entries; ++i) {
    patches.push_back({size / Entries * i, std::string(1 + i % 4, static_cast<char>('A' + (i + round) % 26))});
  }
  return patches;
}

// The anchor, in plain system calls and without a check of any kind.
void ReplaceAtomically(const std::string& folder, const std::vector<storage::Patch>& patches) {
  const std::string path = folder + "/SAVE.DAT", temporary = folder + "/SAVE.NEW";
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  const int to = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  struct stat st {};
  ::fstat(from, &st);
  for (off_t left = st.st_size; left > 0;) {
    const ssize_t copied = ::copy_file_range(from, nullptr, to, nullptr, static_cast<std::size_t>(left), 0);
    if (copied <= 0) throw std::runtime_error("copy_file_range failed");
    left -= copied;
  }
  for (const storage::Patch& patch : patches) {
    if (::pwrite(to, patch.bytes.data(), patch.bytes.size(), patch.offset) < 0) throw std::runtime_error("pwrite");
  }
  ::fsync(to);
  ::close(to);
  ::close(from);
  ::rename(temporary.c_str(), path.c_str());
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
}

void AtomicReplace(benchmark::State& state) {
  const Folder folder;
  folder.Make("SAVE.DAT", state.range(0));
  int round = 0;
  for (auto _ : state) ReplaceAtomically(folder.path(), Patches(state.range(0), ++round));
}

void InPlaceWrite(benchmark::State& state) {
  const Folder folder;
  const std::string path = folder.Make("SAVE.DAT", state.range(0));
  int round = 0;
  for (auto _ : state) {
    storage::ByteFile file(path);
    for (const storage::Patch& patch : Patches(state.range(0), ++round)) file.WriteAt(patch.offset, patch.bytes);
  }
}

void Transaction(benchmark::State& state) {
  const Folder folder;
  folder.Make("SAVE.DAT", state.range(0));
  storage::SetBackups(false);
  int round = 0;
  for (auto _ : state) storage::SavePatches("SAVE.DAT", Patches(state.range(0), ++round));
  storage::SetBackups(true);
}

void FirstSaveWithBackup(benchmark::State& state) {
  const Folder folder;
  folder.Make("SAVE.DAT", state.range(0));
  storage::SetBackups(true);
  int round = 0;
  for (auto _ : state) {
    // A name not saved before in this run, so that the save makes a backup.
    state.PauseTiming();
    const std::string name = "SAVE" + std::to_string(++round) + ".DAT";
    fs::rename(folder.path() + "/SAVE" + (round == 1 ? "" : std::to_string(round - 1)) + ".DAT",
               folder.path() + "/" + name);
    state.ResumeTiming();
    storage::SavePatches(name, Patches(state.range(0), round));
  }
}

void ChangedCheck(benchmark::State& state) {
  const Folder folder;
  folder.Make("SAVE.DAT", state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(storage::CurrentVersion("SAVE.DAT"));
}

constexpr std::int64_t Small = 1024;
constexpr std::int64_t Large = 100 << 20;

BENCHMARK(AtomicReplace)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(InPlaceWrite)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(Transaction)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);
BENCHMARK(FirstSaveWithBackup)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(ChangedCheck)->Arg(Small)->Arg(Large)->Unit(benchmark::kMillisecond);

// Prints the runs as usual, and then every figure beside the atomic replace
// of the same size.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      // One figure per benchmark: the run itself, or with repetitions their
      // median, which is reported after them.
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (!run.error_occurred && (run.run_type == Run::RT_Iteration || median)) {
        times_[run.run_name.str()] = run.GetAdjustedRealTime();
      }
    }
  }
  void PrintRatios() const {
    std::printf("\nreal time beside the atomic replace of the same size\n");
    for (const std::int64_t size : {Small, Large}) {
      const auto anchor = times_.find("AtomicReplace/" + std::to_string(size));
      if (anchor == times_.end() || anchor->second <= 0) continue;
      for (const char* name : {"InPlaceWrite", "Transaction", "FirstSaveWithBackup", "ChangedCheck"}) {
        for (const auto& [runName, time] : times_) {
          if (runName.starts_with(std::string(name) + "/" + std::to_string(size))) {
            std::printf("%-44s %9.3f ms  %8.2f x the atomic replace (%.3f ms)\n", runName.c_str(), time,
                        time / anchor->second, anchor->second);
          }
        }
      }
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
