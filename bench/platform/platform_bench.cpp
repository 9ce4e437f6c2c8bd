// SPDX-License-Identifier: GPL-2.0-or-later
// The window backend's costs, measured in a real window. Run it on a
// virtual X server of its own:
//   tests/e2e/under_xvfb.sh build/bench/platform/bench_platform --benchmark_repetitions=3
//  - the share of one core the process uses over 10 s of wall time while
//    waiting for a key: on a menu (WaitKey), in a text field (the line
//    editor with its blinking cursor), in a loop of 3 ms polls
//    (WaitingForAKey), and, as the anchor, a loop of SDL_Delay(1) and
//    SDL_PollEvent; the figures are printed side by side at the end;
//  - StartToFirstFrame: from starting a process to its first presented
//    frame (a child process of this binary opens the window, draws the
//    screen and reports back after the first present).
#include <SDL.h>
#include <SDL_syswm.h>
#undef KeyPress
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "bench/support/figures.h"
#include "core/runtime.h"
#include "display/display.h"
#include "display/sdl_backend.h"
#include "hantext/text.h"
#include "hinput/line_editor.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* FirstFrameChild = "--first-frame-child";
constexpr int WaitSeconds = 10;

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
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

// Opens the window on `backend` and draws the screen; false (and the
// benchmark skipped) without a display.
bool OpenWindow(benchmark::State& state, display::SdlBackend& backend) {
  display::UseBackend(&backend);
  try {
    display::SetGraphicsMode();
  } catch (const core::ProgramEnd&) {
    state.SkipWithError("no display to open a window on (run it under tests/e2e/under_xvfb.sh)");
    return false;
  }
  DrawScreen();
  display::PollKey();  // the first present sets up the renderer; not waiting
  return true;
}

// Measures the process's share of a core while `wait` runs.
template <class Wait>
void MeasureCpu(benchmark::State& state, Wait wait) {
  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    wait();
    wall += std::chrono::duration<double>(Clock::now() - start).count();
    cpu += ProcessCpuSeconds() - cpuStart;
  }
  state.counters["cpu_percent"] = 100.0 * cpu / wall;
  state.counters["wall_s"] = wall;
}

// Types Esc into the window after the waiting time, as a user coming back
// to the keyboard would (xdotool, through the X server, like real keys).
class EscAfterWaiting {
 public:
  EscAfterWaiting() {
    SDL_Window* window = SDL_GetWindowFromID(1);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    unsigned long id = 0;
    for (Uint32 n = 1; n < 100 && window == nullptr; ++n) window = SDL_GetWindowFromID(n);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
      id = info.info.x11.window;
    }
    const std::string type = "sleep " + std::to_string(WaitSeconds) + "; xdotool windowfocus --sync " +
                             std::to_string(id) + " key Escape >/dev/null 2>&1";
    typist_ = std::thread([type] { (void)!std::system(type.c_str()); });
  }
  ~EscAfterWaiting() { typist_.join(); }
  EscAfterWaiting(const EscAfterWaiting&) = delete;
  EscAfterWaiting& operator=(const EscAfterWaiting&) = delete;

 private:
  std::thread typist_;
};

bool CanType() { return std::system("command -v xdotool >/dev/null") == 0; }

void WaitingForAKey(benchmark::State& state) {
  display::SdlBackend backend;
  if (!OpenWindow(state, backend)) return;
  long polls = 0;
  MeasureCpu(state, [&] {
    const auto end = Clock::now() + std::chrono::seconds(WaitSeconds);
    while (Clock::now() < end) {
      display::PollKey();
      ++polls;
    }
  });
  display::SetTextMode();
  state.counters["polls_per_s"] = static_cast<double>(polls) / state.counters["wall_s"].value;
}
BENCHMARK(WaitingForAKey)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A menu waits with WaitKey.
void WaitingOnTheMenu(benchmark::State& state) {
  if (!CanType()) return state.SkipWithError("xdotool is not installed");
  display::SdlBackend backend;
  if (!OpenWindow(state, backend)) return;
  MeasureCpu(state, [] {
    const EscAfterWaiting esc;
    display::WaitKey();
  });
  display::SetTextMode();
}
BENCHMARK(WaitingOnTheMenu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The value dialog's text field: the line editor with its cursor blinking.
void WaitingInATextField(benchmark::State& state) {
  if (!CanType()) return state.SkipWithError("xdotool is not installed");
  display::SdlBackend backend;
  if (!OpenWindow(state, backend)) return;
  hantext::ResetTextState();
  hinput::InitLineEditor();
  MeasureCpu(state, [] {
    const EscAfterWaiting esc;
    std::string text = "text";
    hinput::EditLine(10, 20, 30, 15, 1, text);
  });
  display::SetTextMode();
}
BENCHMARK(WaitingInATextField)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// The anchor: a loop that sleeps 1 ms between event polls.
void DelayLoopAnchor(benchmark::State& state) {
  display::SdlBackend backend;
  if (!OpenWindow(state, backend)) return;
  MeasureCpu(state, [] {
    const auto end = Clock::now() + std::chrono::seconds(WaitSeconds);
    SDL_Event event;
    while (Clock::now() < end) {
      while (SDL_PollEvent(&event) != 0) {
      }
      SDL_Delay(1);
    }
  });
  display::SetTextMode();
}
BENCHMARK(DelayLoopAnchor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

// The waiting figures side by side as ratios to the SDL_Delay(1) loop.
void PrintRatios(const figures::Reporter& reporter) {
  const auto anchor = reporter.Figure("DelayLoopAnchor");
  if (!anchor) return;
  std::printf("\nshare of a core over %d s of waiting, beside a loop of SDL_Delay(1) polls (%.3f %%)\n", WaitSeconds,
              *anchor);
  for (const char* name : {"WaitingOnTheMenu", "WaitingInATextField", "WaitingForAKey"}) {
    if (const auto cpu = reporter.Figure(name)) {
      std::printf("%-20s %7.3f %%  %6.3f x the SDL_Delay(1) loop\n", name, *cpu, *anchor > 0 ? *cpu / *anchor : 0.0);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], FirstFrameChild) == 0) return RunFirstFrameChild();
  return figures::Main(argc, argv, "cpu_percent", PrintRatios);
}
