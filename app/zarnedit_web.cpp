// SPDX-License-Identifier: GPL-2.0-or-later
// zarnedit in the browser. The page puts a game folder's files into the
// in-memory file system (the demo game is there from the start) and names
// the folder; the editor runs in it, and every file the editor changes goes
// back to the page, which writes it into the user's folder or offers it as a
// download. When the editor ends, any key starts it again; opening another
// folder starts it over on that one.
#include <emscripten.h>
#include <sys/types.h>

#include <optional>
#include <string>

#include "core/runtime.h"
#include "display/display.h"
#include "display/web_backend.h"
#include "editor/program.h"
#include "storage/files.h"
#include "storage/folder_changes.h"
#include "storage/game_folder.h"

// The folder the page has put the game in; from now on the page counts
// changed files as that folder's.
EM_JS(void, zarn_page_folder, (char* path, int size), { stringToUTF8(Module.page.takeFolder(), path, size); });

// Hands one changed file to the page and waits until the page is done with it.
EM_ASYNC_JS(void, zarn_page_write_back, (const char* name, const char* bytes, int n),
            { await Module.page.writeBack(UTF8ToString(name), HEAPU8.slice(bytes, bytes + n)); });

EM_JS(void, zarn_page_ended, (int status), { Module.page.ended(status); });

namespace {

std::string PageFolder() {
  char path[256];
  zarn_page_folder(path, sizeof path);
  return path;
}

// Hands the files the editor changed to the page. Without a save since the
// last time this touches no file.
void WriteBack(storage::FolderChanges& changes) {
  for (const std::string& name : changes.ChangedByProgram()) {
    const std::string bytes = storage::ReadWholeFile(changes.Folder() + "/" + name);
    zarn_page_write_back(name.c_str(), bytes.data(), static_cast<int>(bytes.size()));
  }
}

}  // namespace

int main() {
  std::optional<storage::FolderChanges> changes;
  // What the page read in again from the user's folder (another program
  // changed it there) is no change of the editor's.
  display::WebBackend backend([&changes] { WriteBack(*changes); }, [&changes] { changes->Changed(); });
  display::UseBackend(&backend);
  for (;;) {
    const std::string folder = PageFolder();
    if (const std::string reason = storage::UseGameFolder(folder); !reason.empty()) {
      core::Fail(core::PathAccessError, folder + ": " + reason);
    }
    changes.emplace(folder);
    const int status = editor::RunProgram();
    // Keys taken together with the last one may have ended the program
    // before it waited again: what it saved still goes back.
    WriteBack(*changes);
    if (backend.TakeRestartRequest()) {
      // Ended from outside, so still on the graphics screen.
      display::SetTextMode();
      continue;
    }
    zarn_page_ended(status);
    try {
      backend.WaitKey();
    } catch (const core::ProgramEnd&) {
      // Another folder was opened meanwhile.
    }
    backend.TakeRestartRequest();
  }
}
