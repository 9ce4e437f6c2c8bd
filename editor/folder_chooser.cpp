// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/folder_chooser.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <vector>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/chooser_list.h"
#include "editor/main_screen.h"
#include "editor/model/definition.h"
#include "editor/new_definition.h"
#include "editor/program.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "storage/files.h"
#include "storage/folder_list.h"
#include "storage/game_folder.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;
using namespace display::colours;

using namespace chooser;

constexpr std::size_t PathWidth = 74;

// Screen texts, in Johab through the converter.
std::string Korean(const char* utf8) { return hantext::Utf8ToJohab(utf8); }

struct Entry {
  std::string name;  // as on disk; for a recent game, its folder's path
  bool folder;
  bool recent = false;
  bool make = false;  // the offer to make a first definition here
};

// What one folder shows: the recent games first, then the definition files
// (or, where there is none but the folder holds data, the offer to make
// one), then the folders that are not hidden, each group in natural order.
struct Shown {
  std::string path;
  std::vector<Entry> entries;
  std::string error;
  std::vector<std::string> files;  // what a first definition may take as save slots
  std::string said;                // the status line for the error; empty: the folder cannot be read
};

// The recent games that are still folders that can be read.
std::vector<std::string> Reachable(const std::vector<std::string>& recent) {
  std::vector<std::string> reachable;
  for (const std::string& game : recent) {
    if (storage::ListFolder(game).error.empty()) reachable.push_back(game);
  }
  return reachable;
}

Shown Read(const std::string& path, const std::vector<std::string>& recent) {
  Shown shown{path, {}, {}, {}, {}};
  storage::FolderListing listing = storage::ListFolder(path);
  shown.error = listing.error;
  if (listing.unsearchable) shown.said = Korean("이 폴더에 들어갈 권한이 없습니다");
  std::stable_sort(listing.entries.begin(), listing.entries.end(),
                   [](const auto& a, const auto& b) { return NaturalLess(a.name, b.name); });
  for (const std::string& game : recent) shown.entries.push_back({game, true, true});
  std::vector<std::string> files;
  for (const auto& e : listing.entries) {
    if (!e.folder && storage::IsDefinitionName(e.name)) shown.entries.push_back({e.name, false});
    if (!e.folder) files.push_back(e.name);
  }
  shown.files = SlotCandidates(files);
  if (shown.entries.size() == recent.size() && HoldsData(path, shown.files))
    shown.entries.push_back({"", false, false, true});
  for (const auto& e : listing.entries) {
    if (e.folder && e.name[0] != '.') shown.entries.push_back({e.name, true});
  }
  return shown;
}

// The name by which type-ahead finds an entry: a recent game by its
// folder's own name.
std::string_view SearchName(const Entry& e) {
  const std::string_view name = e.name;
  return e.recent ? name.substr(name.find_last_of('/') + 1) : name;
}

bool StartsWithFolded(std::string_view name, std::string_view prefix) {
  if (name.size() < prefix.size()) return false;
  for (std::size_t k = 0; k < prefix.size(); ++k) {
    if (std::tolower(static_cast<unsigned char>(name[k])) != std::tolower(static_cast<unsigned char>(prefix[k])))
      return false;
  }
  return true;
}

// The chooser's frame, window title and heading.
void DrawChooserFrame() {
  display::SetWindowTitle("게임 폴더 선택 - zarnedit");
  DrawFrame(Korean("게임 폴더 선택"), Korean("ZARN.CFG가 있는 게임 폴더를 찾아 Enter를 누르세요."),
            Korean("   [Enter] - 열기    [Backspace] - 위 폴더    [ESC] - 종료"));
  widgets::PrintAt(6, 4, Yellow, -1, Korean("*게임 폴더를 선택하세요."));
}

// The first entry from `from` on (wrapping around) whose name begins with
// `prefix`, in either case; -1 when none does.
int FindTyped(const Shown& shown, int from, std::string_view prefix) {
  const int count = static_cast<int>(shown.entries.size());
  for (int k = 0; k < count; ++k) {
    const int at = (from + k) % count;
    if (StartsWithFolded(SearchName(shown.entries[static_cast<std::size_t>(at)]), prefix)) return at;
  }
  return -1;
}

// A key that types a character for type-ahead: a printable ASCII byte.
bool IsTyped(const std::string& key) {
  return key.size() == 1 && static_cast<unsigned char>(key[0]) > ' ' && static_cast<unsigned char>(key[0]) < 0x7F;
}

std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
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
    if (e.make) {
      static const std::string offer = Korean(" * 새 정의 만들기 (ZARN.CFG가 없는 폴더)");
      Padded(offer, ListWidth, k == sel ? White : Magenta, k == sel ? Blue : Cyan);
      continue;
    }
    static const std::string recentMark = Korean("최근 ");
    const std::string text = e.recent ? " " + recentMark + ForScreen(e.name, ListWidth - 3 - recentMark.size(), true)
                                      : " " + ForScreen(e.name, ListWidth - 3) + (e.folder ? "/" : "");
    if (k == sel) {
      Padded(text, ListWidth, White, Blue);
    } else {
      Padded(text, ListWidth, e.recent ? Blue : e.folder ? Black : Yellow, Cyan);
    }
  }
  hantext::SetOpaqueBackground(0);
  if (shown.entries.empty()) {
    StatusLine(Korean("Backspace: 위 폴더로"));
  } else if (shown.entries[static_cast<std::size_t>(sel)].make) {
    StatusLine(Korean("Enter: 이 폴더의 세이브 화일을 골라 정의 만들기"));
  } else if (shown.entries[static_cast<std::size_t>(sel)].folder) {
    StatusLine(Korean("Enter: 폴더 열기    Backspace: 위 폴더로"));
  } else {
    StatusLine(Korean("Enter: 이 게임 편집"));
  }
}

// Why the game chosen from the list (a definition file, or a recent game's
// folder) cannot be opened now, when its folder or the file was removed
// since the list was read: the line for standard error and the one for the
// status line. Nothing when it can be opened.
std::optional<std::pair<std::string, std::string>> GoneSinceListed(const std::string& chosen, bool folder) {
  if (std::string error = storage::FolderOpenError(folder ? chosen : Parent(chosen)); !error.empty()) {
    return std::pair{error, Korean("폴더가 없어져 열 수 없습니다")};
  }
  if (!folder && !storage::IsRegularFile(chosen)) {
    return std::pair{chosen + ": no longer there", Korean("ZARN.CFG가 없어져 열 수 없습니다")};
  }
  return std::nullopt;
}

// The folder read again after the game chosen from it was found gone (with
// the recent games still there), with the reason to say; the highlight
// stays inside the list.
Shown ReadAfterGone(const Shown& shown, const std::vector<std::string>& recent,
                    const std::pair<std::string, std::string>& gone, int& sel) {
  Shown again = Read(shown.path, Reachable(recent));
  again.error = gone.first;
  again.said = gone.second;
  sel = std::clamp(sel, 0, std::max(static_cast<int>(again.entries.size()) - 1, 0));
  return again;
}

int IndexOf(const Shown& shown, const std::string& name) {
  for (std::size_t k = 0; k < shown.entries.size(); ++k) {
    if (shown.entries[k].folder && !shown.entries[k].recent && shown.entries[k].name == name)
      return static_cast<int>(k);
  }
  return 0;
}

// A number's digits, skipped from `at`.
std::string_view Digits(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at;
  return text.substr(start, at - start);
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if (std::isdigit(x) && std::isdigit(y)) {
      std::string_view m = Digits(a, i), n = Digits(b, j);
      const std::string_view mValue = m.substr(std::min(m.find_first_not_of('0'), m.size()));
      const std::string_view nValue = n.substr(std::min(n.find_first_not_of('0'), n.size()));
      if (mValue.size() != nValue.size()) return mValue.size() < nValue.size();
      if (mValue != nValue) return mValue < nValue;
      continue;
    }
    const int fx = std::tolower(x), fy = std::tolower(y);
    if (fx != fy) return fx < fy;
    ++i;
    ++j;
  }
  if (a.size() - i != b.size() - j) return a.size() - i < b.size() - j;
  return a < b;  // equal but for case or leading zeros: byte order
}

std::string ChooseGameFolder(const std::string& start, const std::vector<std::string>& recentGames) {
  const std::vector<std::string> recent = Reachable(recentGames);
  display::SetGraphicsMode();
  DrawChooserFrame();

  Shown shown = Read(start, recent);
  int sel = 0, top = 0;
  std::string typed;  // the letters typed since the last other key
  for (;;) {
    DrawFolderLine(shown);
    DrawList(shown, sel, top);
    if (!shown.error.empty()) {
      // Said once, on standard error and on the status line until a key.
      Report(shown.error);
      StatusLine(shown.said.empty() ? Korean("이 폴더를 읽을 수 없습니다") : shown.said);
      shown.error.clear();
    }
    const int count = static_cast<int>(shown.entries.size());
    const std::string key = display::WaitKey();
    if (key == keys::Esc) return "";
    if (!IsTyped(key)) typed.clear();
    if (IsTyped(key) && count > 0) {
      // More letters narrow the search from the highlight; the same letter
      // again goes on to the next entry that begins with it.
      const bool again = typed.size() == 1 && typed[0] == key[0];
      typed = again ? typed : typed + key;
      int found = FindTyped(shown, again ? sel + 1 : sel, typed);
      if (found < 0) {
        typed = key;
        found = FindTyped(shown, sel + 1, typed);
      }
      if (found < 0) display::Beep();
      sel = found < 0 ? sel : found;
    } else if (count > 0 && Moved(key, sel, count) != sel) {
      sel = Moved(key, sel, count);
    } else if (key == keys::Enter && count > 0) {
      const Entry& e = shown.entries[static_cast<std::size_t>(sel)];
      if (e.make) {
        std::string made = MakeNewDefinition(shown.path, shown.files);
        if (!made.empty()) return made;
        DrawChooserFrame();
        continue;
      }
      if (e.recent || !e.folder) {
        std::string chosen = e.recent ? e.name : Join(shown.path, e.name);
        const auto gone = GoneSinceListed(chosen, e.recent);
        if (!gone) return chosen;
        display::Beep();
        shown = ReadAfterGone(shown, recent, *gone, sel);
        top = Scrolled(top, sel);
        continue;
      }
      Shown inside = Read(Join(shown.path, e.name), recent);
      if (inside.error.empty()) {
        shown = std::move(inside);
        sel = top = 0;
      } else {
        display::Beep();
        shown.error = inside.error;
        shown.said = inside.said;
        continue;
      }
    } else if (key == keys::Backspace && shown.path != "/") {
      const std::string from = shown.path.substr(shown.path.find_last_of('/') + 1);
      Shown above = Read(Parent(shown.path), recent);
      if (above.error.empty()) {
        sel = IndexOf(above, from);
        top = 0;
        shown = std::move(above);
      } else {
        display::Beep();
        shown.error = above.error;
        shown.said = above.said;
        continue;
      }
    }
    top = Scrolled(top, sel);
  }
}

}  // namespace editor
