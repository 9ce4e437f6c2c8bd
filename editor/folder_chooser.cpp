// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/folder_chooser.h"

#include <algorithm>
#include <vector>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/main_screen.h"
#include "editor/model/definition.h"
#include "editor/program.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "storage/folder_list.h"
#include "storage/game_folder.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;
using namespace display::colours;

constexpr int ListRows = 14;
constexpr int FirstListRow = 9;
constexpr int ListColumn = 5;
constexpr std::size_t ListWidth = 72;
constexpr std::size_t PathWidth = 74;

// Screen texts, in Johab through the converter.
std::string Korean(const char* utf8) { return hantext::Utf8ToJohab(utf8); }

struct Entry {
  std::string name;  // as on disk
  bool folder;
};

// What one folder shows: the definition files first, then the folders that
// are not hidden, each group in byte order.
struct Shown {
  std::string path;
  std::vector<Entry> entries;
  std::string error;
};

Shown Read(const std::string& path) {
  Shown shown{path, {}, {}};
  const storage::FolderListing listing = storage::ListFolder(path);
  shown.error = listing.error;
  for (const auto& e : listing.entries) {
    if (!e.folder && storage::IsDefinitionName(e.name)) shown.entries.push_back({e.name, false});
  }
  for (const auto& e : listing.entries) {
    if (e.folder && e.name[0] != '.') shown.entries.push_back({e.name, true});
  }
  return shown;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A name from the disk as the screen shows it: in Johab, what has no Johab
// code marked, and cut to `width` bytes in whole characters; with `fromLeft`
// the end is kept instead, behind "...".
std::string ForScreen(const std::string& utf8, std::size_t width, bool fromLeft = false) {
  std::string johab = hantext::Utf8ToJohabReplacing(utf8);
  if (johab.size() <= width) return johab;
  if (!fromLeft) return std::string(hantext::CutToCharacters(johab, width));
  // The last characters that fit: walk from the start to the first
  // character boundary that leaves few enough bytes.
  std::size_t start = 0;
  while (johab.size() - start > width - 3) start += hantext::CharacterLength(johab, start);
  return "..." + johab.substr(start);
}

void Padded(std::string text, std::size_t width, int foreground, int background) {
  text.resize(std::max(text.size(), width), ' ');
  hantext::SetTextColours(foreground, background);
  hantext::PrintText(text);
}

void DrawFolderLine(const Shown& shown) {
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(4, 7);
  Padded(ForScreen(shown.path, PathWidth, true), PathWidth, White, Cyan);
  hantext::SetOpaqueBackground(0);
}

void DrawList(const Shown& shown, int sel, int top) {
  hantext::SetOpaqueBackground(1);
  for (int row = 0; row < ListRows; ++row) {
    widgets::LocateCell(ListColumn, FirstListRow + row);
    const int k = top + row;
    if (k >= static_cast<int>(shown.entries.size())) {
      Padded(row == 0 && shown.entries.empty() ? Korean(" (열 수 있는 것이 없습니다)") : "", ListWidth, DarkGrey, Cyan);
      continue;
    }
    const Entry& e = shown.entries[static_cast<std::size_t>(k)];
    const std::string text = " " + ForScreen(e.name, ListWidth - 3) + (e.folder ? "/" : "");
    if (k == sel) {
      Padded(text, ListWidth, White, Blue);
    } else {
      Padded(text, ListWidth, e.folder ? Black : Yellow, Cyan);
    }
  }
  hantext::SetOpaqueBackground(0);
  if (shown.entries.empty()) {
    StatusLine(Korean("Backspace: 위 폴더로"));
  } else if (shown.entries[static_cast<std::size_t>(sel)].folder) {
    StatusLine(Korean("Enter: 폴더 열기    Backspace: 위 폴더로"));
  } else {
    StatusLine(Korean("Enter: 이 게임 편집"));
  }
}

// The first list entry shown, keeping sel in the window.
int Scrolled(int top, int sel) {
  if (sel < top) return sel;
  if (sel >= top + ListRows) return sel - ListRows + 1;
  return top;
}

int IndexOf(const Shown& shown, const std::string& name) {
  for (std::size_t k = 0; k < shown.entries.size(); ++k) {
    if (shown.entries[k].folder && shown.entries[k].name == name) return static_cast<int>(k);
  }
  return 0;
}

}  // namespace

std::string ChooseGameFolder(const std::string& start) {
  display::SetGraphicsMode();
  display::SetWindowTitle("게임 폴더 선택 - zarnedit");
  DrawFrame(Korean("게임 폴더 선택"), Korean("ZARN.CFG가 있는 게임 폴더를 찾아 Enter를 누르세요."),
            Korean("   [Enter] - 열기    [Backspace] - 위 폴더    [ESC] - 종료"));
  widgets::PrintAt(6, 4, Yellow, -1, Korean("*게임 폴더를 선택하세요."));

  Shown shown = Read(start);
  int sel = 0, top = 0;
  for (;;) {
    DrawFolderLine(shown);
    DrawList(shown, sel, top);
    if (!shown.error.empty()) {
      // Said once, on standard error and on the status line until a key.
      Report(shown.error);
      StatusLine(Korean("이 폴더를 읽을 수 없습니다"));
      shown.error.clear();
    }
    const int count = static_cast<int>(shown.entries.size());
    const std::string key = display::WaitKey();
    if (key == keys::Esc) return "";
    if (key == keys::Up && count > 0) {
      sel = sel == 0 ? count - 1 : sel - 1;
    } else if (key == keys::Down && count > 0) {
      sel = sel == count - 1 ? 0 : sel + 1;
    } else if (key == keys::Enter && count > 0) {
      const Entry& e = shown.entries[static_cast<std::size_t>(sel)];
      if (!e.folder) return Join(shown.path, e.name);
      Shown inside = Read(Join(shown.path, e.name));
      if (inside.error.empty()) {
        shown = std::move(inside);
        sel = top = 0;
      } else {
        display::Beep();
        shown.error = inside.error;
        continue;
      }
    } else if (key == keys::Backspace && shown.path != "/") {
      const std::string from = shown.path.substr(shown.path.find_last_of('/') + 1);
      Shown above = Read(Parent(shown.path));
      if (above.error.empty()) {
        sel = IndexOf(above, from);
        top = 0;
        shown = std::move(above);
      } else {
        display::Beep();
        shown.error = above.error;
        continue;
      }
    }
    top = Scrolled(top, sel);
  }
}

}  // namespace editor
