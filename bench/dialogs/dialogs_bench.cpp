// SPDX-License-Identifier: GPL-2.0-or-later
// The cost of what the popups redraw per key: a help line through the
// markup printer, a help scroll (one window scroll and one new line), and a
// cursor key in the item picker (four names and four description lines);
// and the names of a folder chooser's list as a redraw takes them, beside
// converting them from the disk's bytes each time.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "display/display.h"
#include "display/headless.h"
#include "display/script.h"
#include "editor/chooser_list.h"
#include "editor/help_screen.h"
#include "editor/item_picker.h"
#include "editor/markup.h"
#include "editor/model/globals.h"
#include "hantext/text.h"
#include "hantext/utf8.h"

namespace {

constexpr int KeysPerRun = 1000;

// "도움말" (help), 6 bytes.
const std::string HelpWord = "\x95\xA1\xB6\x91\xA0\x69";

// 70 bytes: Hangul, ASCII, colour escapes and a skip.
const std::string MarkupLine = "\\14f" + HelpWord + " \\15fText " + HelpWord + "\\t" + HelpWord + " \\11fS\\15f save " +
                               HelpWord + " " + HelpWord + " end";

void StartScreen(display::HeadlessBackend& backend) {
  display::UseBackend(&backend);
  display::SetGraphicsMode();
  hantext::ResetTextState();
}

void StopScreen() {
  display::SetTextMode();
  display::UseBackend(nullptr);
}

void PerKey(benchmark::State& state) {
  state.counters["per_key"] =
      benchmark::Counter(KeysPerRun, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::vector<display::ScriptStep> Keys(const std::string& pair, const std::string& last) {
  std::string keys;
  for (int k = 0; k < KeysPerRun / 2; ++k) keys += pair + " ";
  return display::ParseScript(keys + last, "benchmark keys");
}

void BM_MarkupLine(benchmark::State& state) {
  display::HeadlessBackend backend({});
  StartScreen(backend);
  for (auto _ : state) {
    int column = 3;
    editor::PrintMarkupLine(column, 8, 15, 3, MarkupLine);
    benchmark::DoNotOptimize(column);
  }
  StopScreen();
}
BENCHMARK(BM_MarkupLine);

// Down and Up in the middle of 100 lines: every key scrolls.
void BM_HelpScroll(benchmark::State& state) {
  editor::CreateGlobalTables();
  editor::HelpLineCount = 100;
  for (int k = 1; k <= 100; ++k) editor::HelpLine(k) = MarkupLine;
  const std::vector<display::ScriptStep> script = Keys("Down Up", "Esc");
  for (auto _ : state) {
    display::HeadlessBackend backend(script);
    StartScreen(backend);
    editor::ShowHelp();
  }
  StopScreen();
  PerKey(state);
}
BENCHMARK(BM_HelpScroll);

void BM_PickerKey(benchmark::State& state) {
  editor::CreateGlobalTables();
  editor::ItemCount = 256;
  for (int k = 1; k <= 256; ++k) {
    editor::ItemName(k) = HelpWord + " " + std::to_string(k);
    for (int line = 1; line <= 4; ++line) editor::ItemDesc(k, line) = HelpWord + " line " + std::to_string(line);
  }
  editor::EntryKind(1) = 3;
  const std::vector<display::ScriptStep> script = Keys("Down Up", "Esc");
  for (auto _ : state) {
    display::HeadlessBackend backend(script);
    StartScreen(backend);
    editor::PickItem(1);
  }
  StopScreen();
  PerKey(state);
}
BENCHMARK(BM_PickerKey);

}  // namespace
// A list's worth of folder names: CP949 ("세이브 N", read through iconv)
// and UTF-8 ("게임 N").
std::vector<std::string> FolderNames() {
  std::vector<std::string> names;
  names.reserve(editor::chooser::ListRows);
  for (int k = 0; k < editor::chooser::ListRows; ++k) {
    names.push_back(k % 2 == 0 ? "\xBC\xBC\xC0\xCC\xBA\xEA " + std::to_string(k)
                               : "\xEA\xB2\x8C\xEC\x9E\x84 " + std::to_string(k));
  }
  return names;
}

// The names as a redraw of the chooser's list shows them.
void BM_ChooserNames(benchmark::State& state) {
  const std::vector<std::string> names = FolderNames();
  for (auto _ : state) {
    for (const std::string& name : names) benchmark::DoNotOptimize(editor::chooser::ForScreen(name, 69));
  }
}
BENCHMARK(BM_ChooserNames);

// The anchor: the same names converted from the disk's bytes at every
// redraw.
void BM_ChooserNamesConverted(benchmark::State& state) {
  const std::vector<std::string> names = FolderNames();
  for (auto _ : state) {
    for (const std::string& name : names) {
      benchmark::DoNotOptimize(hantext::Utf8ToJohabReplacing(hantext::NameToUtf8(name)));
    }
  }
}
BENCHMARK(BM_ChooserNamesConverted);

BENCHMARK_MAIN();
