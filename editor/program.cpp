// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/program.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "display/display.h"
#include "editor/entry_browser.h"
#include "editor/folder_chooser.h"
#include "editor/main_screen.h"
#include "editor/message_screen.h"
#include "editor/model/codec.h"
#include "editor/model/definition.h"
#include "editor/model/definition_text.h"
#include "editor/model/globals.h"
#include "editor/recent_games.h"
#include "editor/save_question.h"
#include "editor/window_title.h"
#include "hantext/text.h"
#include "hinput/line_editor.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"

namespace editor {
namespace {

StartOptions Options;
// The lines said on standard error in this run, the first MostReported.
constexpr std::size_t MostReported = 64;
std::vector<std::string> Reported;

// Lets the user choose the game folder on the screen; Esc there ends the
// program as it does on the other screens.
void OpenChosenFolder() {
  const std::string definition =
      ChooseGameFolder(Options.chooseFrom, Options.remember ? RecentGames() : std::vector<std::string>{});
  if (definition.empty()) LeaveProgram();
  const std::string error = storage::UseGameFolder(definition);
  if (!error.empty()) core::Fail(core::PathAccessError, error);
}

void ReportMissingDefinition() {
  display::Beep();
  display::PrintTextLine("Configuration file not found.");
  display::PrintTextLine("You must be run ZARN.EXE first.");
  // The folder is said, for it may not be the one the user meant, and what
  // to do, for the text screen names a program the user may not have.
  const std::string& named = storage::GameFolderName();
  const std::string folder = named != "." ? named : storage::GameFolderPath();
  Report("no " + std::string(DefinitionFileName) + " in " + folder);
  Report("make it there with 'zarn make SOURCE -o " + std::string(DefinitionFileName) +
         "', give zarnedit the game's folder, or start zarnedit from the desktop menu to choose one");
  throw core::ProgramEnd{1};
}

int RunUnderFatalErrorScreen() {
  try {
    CreateGlobalTables();
    MainLoop();
  } catch (const core::ProgramEnd& end) {
    return end.status;
  } catch (const core::RuntimeFailure& failure) {
    return FatalErrorScreen(failure.code(), failure.what());
  } catch (const std::bad_alloc&) {
    return FatalErrorScreen(core::OutOfMemory, "out of memory");
  } catch (const std::exception& error) {
    return FatalErrorScreen(core::InternalError, error.what());
  }
}

}  // namespace

int FatalErrorScreen(int code, const char* detail) {
  display::Beep();
  display::SetTextMode();
  display::PrintTextLine("zarnedit stopped on a run-time failure.");
  display::WriteText("Error code - ");
  display::WriteNumberLine(code);
  display::PrintTextLine("Maybe, this program has bug(s) or you make a miss(es).");
  // One line on standard error for each line of the detail.
  const std::string_view lines = detail;
  for (std::size_t start = 0; start <= lines.size();) {
    const std::size_t end = std::min(lines.find('\n', start), lines.size());
    Report(std::string(lines.substr(start, end - start)));
    start = end + 1;
  }
  return 2;
}

void Report(const std::string& line) {
  std::fprintf(stderr, "zarnedit: %s\n", line.c_str());
  // The window shows a screenful; a loader called again and again (tools,
  // the fuzzer) must not make the list grow without end.
  if (Reported.size() < MostReported) Reported.push_back(line);
}

void LoadDefinition() {
  hantext::SetOpaqueBackground(0);
  hantext::SetTextPosition(1, 1);
  if (storage::DefinitionMissing()) ReportMissingDefinition();
  const std::string bytes = LoadDefinitionTables();
  for (const std::string& note : ExplainDefinitionText(bytes, true)) Report(note);
  display::SetGraphicsMode();
  hinput::InitLineEditor();
}

void MainLoop() {
  if (!Options.chooseFrom.empty() && storage::DefinitionMissing()) OpenChosenFolder();
  LoadDefinition();
  if (Options.remember) RememberGame(storage::GameFolderPath());
  RecoverSaves();
  storage::SetAsker([](storage::Question question, const std::string&) {
    return ReadSlot >= 1 && AskSaveQuestion(question, SaveName(ReadSlot));
  });
  for (;;) {
    ShowWindowTitle(0);
    DrawMainScreen();
    const int slot = ChooseSaveSlot();
    // Read afresh every time: values edited and not saved are dropped.
    ReadValues(slot);
    BrowseEntries(slot);
  }
}

int RunProgram(const StartOptions& options) {
  Options = options;
  Reported.clear();
  const int status = RunUnderFatalErrorScreen();
  if (Options.textScreenOnGraphics && !display::TextScreen().empty()) {
    ShowTextScreenOnGraphics(display::TextScreen(), Reported);
  }
  return status;
}

}  // namespace editor
