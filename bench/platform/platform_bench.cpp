// SPDX-License-Identifier: GPL-2.0-or-later
// The window backend's costs, measured in a real window. Run it on a
// virtual X server of its own:
//   tests/e2e/under_xvfb.sh build/bench/platform/bench_platform --benchmark_repetitions=3
//  - WaitingForAKey: the share of one core the process uses while the
//    program polls for a key that does not come, over 10 s of wall time;
//  - StartToFirstFrame: from starting a process to its first presented
//    frame (a child process of this binary opens the window, draws the
//    screen and reports back after the first present).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/runtime.h"
#include "display/display.h"
#include "display/sdl_backend.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* FirstFrameChild = "--first-frame-child";
constexpr int WaitSeconds = 10;

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Something like the main screen: panels in several colours and lines.
void DrawScreen() {
  display::FillBox(0, 0, 639, 479, 1);
  display::FillBox(8, 16, 631, 47, 7);
  display::FillBox(16, 80, 271, 351, 2);
  display::FillBox(288, 80, 623, 351, 3);
  for (int y = 90; y < 340; y += 16) display::DrawLine(24, y, 263, y, 15);
  display::DrawBox(8, 400, 631, 463, 14);
}

void WaitingForAKey(benchmark::State& state) {
  display::SdlBackend backend;
  display::UseBackend(&backend);
  try {
    display::SetGraphicsMode();
  } catch (const core::ProgramEnd&) {
    state.SkipWithError("no display to open a window on (run it under tests/e2e/under_xvfb.sh)");
    return;
  }
  DrawScreen();
  display::PollKey();  // the first present sets up the renderer; not waiting
  long polls = 0, keys = 0;
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(WaitSeconds);
    while (Clock::now() < end) {
      keys += !display::PollKey().empty();
      ++polls;
    }
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    cpu += ProcessCpuSeconds() - cpuStart;
  }
  display::SetTextMode();
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  state.counters["polls_per_s"] = static_cast<double>(polls) / wall;
  state.counters["keys"] = static_cast<double>(keys);
}
BENCHMARK(WaitingForAKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The child: opens the window, draws, presents, and writes one byte to the
// pipe on fd 3.
int RunFirstFrameChild() {
  display::SdlBackend backend;
  display::UseBackend(&backend);
  try {
    display::SetGraphicsMode();
  } catch (const core::ProgramEnd& end) {
    return end.status;
  }
  DrawScreen();
  display::PollKey();  // presents the changed frame
  const char done = 1;
  const bool told = ::write(3, &done, 1) == 1;
  display::SetTextMode();
  return told ? 0 : 1;
}

void StartToFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
      state.SkipWithError("no pipe");
      return;
    }
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipe[1], 3);
      ::execl("/proc/self/exe", "bench_platform", FirstFrameChild, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe[1]);
    char done = 0;
    const bool presented = ::read(pipe[0], &done, 1) == 1;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!presented) {
      state.SkipWithError("the child presented no frame (no display? run it under tests/e2e/under_xvfb.sh)");
      return;
    }
  }
}
BENCHMARK(StartToFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], FirstFrameChild) == 0) return RunFirstFrameChild();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
