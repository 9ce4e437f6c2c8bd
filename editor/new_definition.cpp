// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/new_definition.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/chooser_list.h"
#include "editor/main_screen.h"
#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "editor/program.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "hinput/line_editor.h"
#include "storage/files.h"
#include "storage/folder_list.h"
#include "storage/game_folder.h"
#include "storage/new_definition.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;
using namespace display::colours;
using namespace chooser;

// The title field: cell row 7 from column 11, as long as a title may be
// shown centred in the title bar.
constexpr int TitleRow = 7, TitleColumn = 11;
constexpr std::size_t TitleWidth = 66;

std::string Korean(const char* utf8) { return hantext::Utf8ToJohab(utf8); }

// What the screen knows while it is up. `slots` holds indices into `files`, so `files` must keep
// its order and length as long as there are marks.
struct Marking {
  std::string folder;
  std::vector<std::string> files;
  std::vector<std::size_t> slots;  // the marked files, by index, in slot order
  std::string title;               // Johab
};

// The folder's own name, in Johab, for the title to begin with.
std::string FolderTitle(const std::string& folder) {
  // When no real path comes back, the folder is used as it was given.
  const std::string real = storage::RealFolderOf(folder + "/.");
  const std::string& path = real.empty() ? folder : real;
  // A path without a slash is taken whole, for npos + 1 wraps to 0. A path ending in a slash gives
  // an empty title, which Write refuses until one is typed.
  return ForScreen(path.substr(path.find_last_of('/') + 1), TitleWidth);
}

void DrawTitle(const Marking& m) {
  hantext::SetOpaqueBackground(1);
  widgets::LocateCell(4, TitleRow);
  Padded(Korean("제목:"), TitleColumn - 4, Black, Cyan);
  widgets::LocateCell(TitleColumn, TitleRow);
  // One cell more than the longest title, so the field covers columns 11 to 77 and paints over
  // whatever a longer title left there.
  Padded(m.title, TitleWidth + 1, White, Blue);
  hantext::SetOpaqueBackground(0);
}

// The slot a file is marked for (1..10), or 0.
int SlotOf(const Marking& m, std::size_t file) {
  // The place in `slots` is the slot number: with slots {4, 0}, file 4 gives 1, file 0 gives 2 and
  // file 2 gives 0.
  const auto at = std::find(m.slots.begin(), m.slots.end(), file);
  return at == m.slots.end() ? 0 : static_cast<int>(at - m.slots.begin()) + 1;
}

void DrawFiles(const Marking& m, int sel, int top) {
  hantext::SetOpaqueBackground(1);
  for (int row = 0; row < ListRows; ++row) {
    widgets::LocateCell(ListColumn, FirstListRow + row);
    const auto k = static_cast<std::size_t>(top + row);
    // Rows past the last file are painted too, as blanks, so the list keeps its full height.
    if (k >= m.files.size()) {
      Padded("", ListWidth, Black, Cyan);
      continue;
    }
    const int slot = SlotOf(m, k);
    // The mark is four characters wide in each case ("[  ]", "[ 3]", "[10]"), which keeps the
    // names in one column.
    std::string mark = slot == 0 ? "[  ]" : "[" + std::string(slot < 10 ? " " : "") + std::to_string(slot) + "]";
    // Six characters stand before the name; cutting it to ListWidth - 7 leaves one cell free at
    // the right edge.
    const std::string text = " " + mark + " " + ForScreen(m.files[k], ListWidth - 7);
    if (static_cast<int>(k) == sel) {
      Padded(text, ListWidth, White, Blue);
    } else {
      Padded(text, ListWidth, slot == 0 ? Black : Yellow, Cyan);
    }
  }
  hantext::SetOpaqueBackground(0);
}

// The status line while nothing is to be said: how many files are marked.
void SayMarked(const Marking& m) {
  StatusLine(m.slots.empty() ? Korean("Space: 세이브 화일 고르기 (10개까지)")
                             : Korean("고른 세이브 화일: ") + std::to_string(m.slots.size()) + Korean("개"));
}

void Refuse(const char* why) {
  display::Beep();
  StatusLine(Korean(why));
}

void ToggleMark(Marking& m, std::size_t file) {
  const auto at = std::find(m.slots.begin(), m.slots.end(), file);
  if (at != m.slots.end()) {
    // Later marks move up one slot: with files 5, 2 and 7 marked, unmarking 2 makes 7 the second
    // slot.
    m.slots.erase(at);
  } else if (m.slots.size() == static_cast<std::size_t>(SaveSlots)) {
    Refuse("세이브 화일은 10개까지 고를 수 있습니다");
    // Returns before SayMarked, which would overwrite the refusal on the status line.
    return;
  } else {
    m.slots.push_back(file);
  }
  SayMarked(m);
}

// The title edited in its field (Enter keeps it, Esc keeps the old one); latin input to begin with, Shift+Space
// switches to Hangul.
void EditTitle(Marking& m) {
  hinput::InitLineEditor();
  hinput::SetInputMode(0);
  std::string text = m.title;
  StatusLine(Korean("제목을 고치고 Enter를 누르세요 (Shift+Space: 한글)"));
  const std::string result =
      hinput::EditLine(TitleRow - 1, TitleColumn - 1, static_cast<std::int16_t>(TitleWidth), White, Black, text);
  // Esc leaves m.title alone. An emptied field is recognised by IsEmptiedField and stored as an
  // empty string, not as the raw result. DrawTitle then repaints the field in its resting colours.
  if (result != keys::Esc) m.title = hinput::IsEmptiedField(result, text) ? std::string() : result;
  DrawTitle(m);
  SayMarked(m);
}

// Why the definition could not be written, for the status line.
const char* RefusalOf(int error) {
  switch (error) {
    case EEXIST:
      return "이 폴더에는 이미 ZARN.CFG가 있어 그대로 둡니다";
    case EACCES:
    case EPERM:
    case EROFS:
      return "이 폴더에 쓸 수 없어 정의를 만들지 못했습니다 (읽기 전용)";
    case ENOSPC:
    case EDQUOT:
      return "디스크에 자리가 없어 정의를 만들지 못했습니다";
    default:
      return "화일 오류로 정의를 만들지 못했습니다";
  }
}

// Writes the definition; true when it was written.
bool Write(const Marking& m) {
  if (m.slots.empty()) {
    Refuse("세이브 화일을 하나 이상 고르세요 (Space)");
    return false;
  }
  // A title of nothing but spaces counts as empty, as find_first_not_of then finds nothing.
  if (m.title.find_first_not_of(' ') == std::string::npos) {
    Refuse("제목이 비어 있습니다 (Tab)");
    return false;
  }
  std::vector<std::string> saves;
  // Names go in the order of marking, not of the listing, since their order decides the slots:
  // slots {4, 0} give files[4], then files[0].
  for (const std::size_t k : m.slots) saves.push_back(m.files[k]);
  const std::string bytes = FirstDefinition(FirstTextsTitled(m.title, hantext::Utf8ToJohab), saves);
  const storage::Created created = storage::CreateDefinitionFile(m.folder, bytes);
  if (created.error == 0) return true;
  // The detailed message goes to standard error, the short reason for the error code to the status
  // line.
  Report(created.message);
  Refuse(RefusalOf(created.error));
  return false;
}

// Draws what stays put, and the title. The file list is left to the loop in MakeNewDefinition,
// which draws it before each key.
void DrawScreen(const Marking& m) {
  display::SetWindowTitle("새 정의 만들기 - zarnedit");
  DrawFrame(Korean("새 정의 만들기"), Korean("게임의 세이브 화일을 고르면 항목이 없는 ZARN.CFG를 만듭니다."),
            Korean("   [Space] - 고르기  [Tab] - 제목  [Enter] - 만들기  [ESC] - 취소"));
  widgets::PrintAt(6, 4, Yellow, -1, Korean("*세이브 화일을 슬롯 차례로 고르세요."));
  DrawTitle(m);
}

}  // namespace

std::vector<std::string> SlotCandidates(const std::vector<std::string>& names) {
  std::vector<std::string> files;
  for (const std::string& name : names) {
    if (!name.empty() && name[0] != '.' && name.find_first_of("\r\n") == std::string::npos) files.push_back(name);
  }
  return files;
}

bool HoldsData(const std::string& folder, const std::vector<std::string>& files) {
  // Control is given its length, 28, because its first byte is NUL: measured as a C string it
  // would be empty and match nothing. Bytes from 0x80 up are not in it, so Korean text does not
  // count as data.
  constexpr std::size_t MostLookedAt = 100, HeadBytes = 512;
  // Tab, LF, FF, CR and the DOS end-of-file mark stand in text.
  constexpr std::string_view Control(
      "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x0B\x0E\x0F\x10\x11\x12\x13"
      "\x14\x15\x16\x17\x18\x19\x1B\x1C\x1D\x1E\x1F\x7F",
      28);
  // Stops at the first file with such a byte; an empty list gives false.
  for (std::size_t k = 0; k < files.size() && k < MostLookedAt; ++k) {
    if (storage::FirstBytes(folder, files[k], HeadBytes).find_first_of(Control) != std::string::npos) return true;
  }
  return false;
}

std::string MakeNewDefinition(const std::string& folder, const std::vector<std::string>& files) {
  Marking m{folder, files, {}, FolderTitle(folder)};
  DrawScreen(m);
  SayMarked(m);
  int sel = 0, top = 0;
  const int count = static_cast<int>(m.files.size());
  for (;;) {
    DrawFiles(m, sel, top);
    const std::string key = display::WaitKey();
    if (key == keys::Esc) return "";
    // With no files `sel` points at nothing, so marking and moving both need count > 0.
    if (key == keys::Space && count > 0) {
      ToggleMark(m, static_cast<std::size_t>(sel));
    } else if (key == keys::Tab) {
      EditTitle(m);
    } else if (key == keys::Enter) {
      // After a failed write the loop goes on with marks and title intact, so the user can correct
      // them and press Enter again.
      if (Write(m)) return Join(folder, storage::DefinitionName);
    } else if (count > 0) {
      sel = Moved(key, sel, count);
    }
    // Runs after each key that stays on the screen, so `top` follows `sel` before the next
    // DrawFiles.
    top = Scrolled(top, sel);
  }
}

}  // namespace editor
