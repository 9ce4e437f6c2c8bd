// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/finder.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime.h"
#include "display/colours.h"
#include "display/display.h"
#include "display/keys.h"
#include "editor/model/codec.h"
#include "editor/model/definition.h"
#include "editor/model/definition_writer.h"
#include "editor/model/globals.h"
#include "editor/model/scan.h"
#include "editor/model/scan_state.h"
#include "editor/model/value_rules.h"
#include "editor/program.h"
#include "editor/value_dialog.h"
#include "editor/value_history.h"
#include "editor/window_title.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "hantext/utf8.h"
#include "hinput/line_editor.h"
#include "storage/digest.h"
#include "storage/game_folder.h"
#include "storage/save_file.h"
#include "storage/user_files.h"
#include "widgets/panels.h"

namespace editor {
namespace {

namespace keys = display::keys;
using namespace display::colours;

// The popup's box in cells (the frame included) and the pixels under it,
// the bevel's lower edge one row below included.
constexpr int BoxLeft = 8, BoxTop = 6, BoxRight = 74, BoxBottom = 23;
constexpr int PixelLeft = 8 * (BoxLeft - 1), PixelTop = 16 * (BoxTop - 1);
constexpr int PixelRight = 8 * (BoxRight - 1), PixelBottom = 16 * (BoxBottom - 1) + 1;
// Its inside: cell columns 9..72.
constexpr int InsideColumn = BoxLeft + 1;
constexpr std::size_t InsideWidth = BoxRight - BoxLeft - 2;

// Rows (cells, from 1) and columns of what the popup holds.
constexpr int HeadRow = 7;
constexpr int CountRow = 9;
constexpr int LabelRow = 11;
constexpr int FieldRow = 12;
constexpr int FieldColumn = 11;
constexpr int FieldWidth = 40;
constexpr int FirstChoiceRow = 14;
constexpr int ChoiceColumn = 11;
constexpr std::size_t ChoiceWidth = 18;
constexpr int PlacesHeadRow = 13;
constexpr int PlaceColumn = 31;
constexpr std::size_t PlaceWidth = 41;
constexpr int StatusRow = 22;
// The places are listed once this few are left.
constexpr std::size_t ListLimit = 7;

// The texts, Johab from UTF-8 once.
struct Texts {
  std::string head = hantext::Utf8ToJohab("값 찾기 : ");
  std::string left = hantext::Utf8ToJohab("남은 곳 : ");
  std::string none = hantext::Utf8ToJohab("아직 찾기 전입니다. 값을 넣거나 \"모름\"을 고르세요.");
  std::string label = hantext::Utf8ToJohab("게임에 지금 보이는 값 (숫자, 또는 글자: Shift+Space 한글)");
  std::string placesHead = hantext::Utf8ToJohab("남은 곳 (Enter: 항목으로 더하기)");
  std::string at = hantext::Utf8ToJohab("위치 ");
  std::string bytes = hantext::Utf8ToJohab("바이트");
  std::string text = hantext::Utf8ToJohab("글자");
  std::string started =
      hantext::Utf8ToJohab("이 세이브를 처음으로 기억했습니다. 게임에서 값을 바꾸고 세이브한 뒤 고르세요.");
  std::string otherKind = hantext::Utf8ToJohab("글자와 수는 따로 찾으므로 처음부터 찾았습니다.");
  std::string nothingLeft = hantext::Utf8ToJohab("그런 곳이 없어 남은 곳을 그대로 둡니다.");
  std::string noSuchValue = hantext::Utf8ToJohab("그 값이 있는 곳이 없습니다.");
  std::string tooLarge = hantext::Utf8ToJohab("너무 큰 수라 1, 2, 4 바이트 어디에도 들어가지 않습니다.");
  std::string noJohab = hantext::Utf8ToJohab("조합형 코드가 없는 글자가 있어 찾을 수 없습니다.");
  std::string setAside = hantext::Utf8ToJohab("지난 후보가 잘못되어 치워 두고 처음부터 찾습니다.");
  std::string notKept = hantext::Utf8ToJohab("후보를 저장하지 못했습니다. 다음 실행에는 남지 않습니다.");
  std::string name = hantext::Utf8ToJohab("이름 : ");
  std::string maximum = hantext::Utf8ToJohab("최대 값 : ");
  std::string noName = hantext::Utf8ToJohab("이름이 없어 더하지 않았습니다.");
  std::string full = hantext::Utf8ToJohab("항목이 이미 100개라 더할 수 없습니다.");
  std::string unsaved = hantext::Utf8ToJohab("바꾼 값을 먼저 저장하세요 (S).");
  std::string tooFar = hantext::Utf8ToJohab("정의에 쓸 수 없을 만큼 먼 위치입니다.");
  std::string notLaidOut = hantext::Utf8ToJohab("이 ZARN.CFG 는 더할 수 있게 쓰여 있지 않습니다.");
  std::string notWritten = hantext::Utf8ToJohab("ZARN.CFG 를 쓰지 못했습니다. 그대로입니다.");
  std::string added = hantext::Utf8ToJohab("항목을 더했습니다: ");
  std::vector<std::string> choices = {hantext::Utf8ToJohab("늘었음"), hantext::Utf8ToJohab("줄었음"),
                                      hantext::Utf8ToJohab("그대로"), hantext::Utf8ToJohab("바뀜"),
                                      hantext::Utf8ToJohab("모름 (처음부터)")};
};

const Texts& Text() {
  static const Texts texts;
  return texts;
}

// The choices in the order they are listed.
constexpr scan::Test ChoiceTests[] = {scan::Test::Increased, scan::Test::Decreased, scan::Test::Unchanged,
                                      scan::Test::Changed, scan::Test::Every};
constexpr int ChoiceCount = static_cast<int>(std::size(ChoiceTests));

// What the popup works on while it is open. The save file is read once, as
// it opens; the places left are counted once a step, never per key.
struct Session {
  int slot = 0;
  std::string identity;  // the game folder and the save file
  std::string statePath;
  std::string now;  // the save file's bytes
  scan::KeptCandidates kept;
  std::optional<scan::Candidates> candidates;
  scan::Tally tally;
  std::string typed;   // the field's text
  std::string status;  // Johab
  int cursor = 0;      // 0: the field, 1..ChoiceCount: a choice, then the listed places
};

bool Listing(const Session& s) {
  return s.candidates && s.tally.count > 0 && static_cast<std::size_t>(s.tally.count) <= ListLimit;
}

int CursorStops(const Session& s) {
  return 1 + ChoiceCount + (Listing(s) ? static_cast<int>(s.tally.listed.size()) : 0);
}

std::string Padded(std::string text, std::size_t width) {
  text = std::string(hantext::CutToCharacters(text, width));
  text.resize(width, ' ');
  return text;
}

// The state file of a game folder's save file: its name is a digest of
// both, so that each slot of each game narrows on its own.
std::string StatePath(const std::string& identity) {
  storage::Digest digest;
  digest.Add(identity.data(), identity.size());
  char name[32];
  std::snprintf(name, sizeof name, "find-%016llx", static_cast<unsigned long long>(digest.Value()));
  return storage::UserStatePath(name);
}

std::string ReadWhole(const std::string& name) {
  storage::SaveFile file(name);
  return file.ReadAt(0, static_cast<std::size_t>(file.Version().size));
}

void DrawCount(const Session& s) {
  const std::string line = s.candidates ? Text().left + std::to_string(s.tally.count) : Text().none;
  widgets::PrintAt(CountRow, InsideColumn + 1, Yellow, Blue, Padded(line, InsideWidth - 2));
}

void DrawField(const Session& s) {
  widgets::PrintAt(FieldRow, FieldColumn, White, Black, Padded(s.typed, FieldWidth + 1));
}

void DrawChoices(const Session& s) {
  for (int i = 0; i < ChoiceCount; ++i) {
    const bool here = s.cursor == i + 1;
    widgets::PrintAt(FirstChoiceRow + i, ChoiceColumn, White, here ? LightBlue : Blue,
                     Padded(" " + Text().choices[static_cast<std::size_t>(i)], ChoiceWidth));
  }
}

// A listed place: its position from 1, its width and its value now.
std::string PlaceText(const Session& s, const scan::Listed& place) {
  std::string line = Text().at + std::to_string(place.pos) + "  ";
  const std::size_t from = static_cast<std::size_t>(place.pos - 1);
  if (place.text) {
    const std::string_view shown = std::string_view(s.now).substr(from, static_cast<std::size_t>(place.width));
    return line + Text().text + " " + std::to_string(place.width) + "  [" + std::string(shown) + "]";
  }
  line += std::to_string(place.width) + Text().bytes;
  // Places kept from an earlier file may lie past the end of this one.
  if (from + static_cast<std::size_t>(place.width) > s.now.size()) return line;
  const int e = std::countr_zero(static_cast<unsigned>(scan::EncodingsOfWidth(place.width)));
  return line + "  = " + std::to_string(scan::Decode(e, reinterpret_cast<const unsigned char*>(s.now.data() + from)));
}

// The same, with the name of the entry that already covers it.
std::string PlaceLine(const Session& s, const scan::Listed& place) {
  std::string line = PlaceText(s, place);
  if (const int e = EntryCovering(place.pos, place.width)) {
    const std::string& name = EntryName(e).str();
    line += "  <" + name.substr(0, name.find_last_not_of(' ') + 1) + ">";
  }
  return line;
}

void DrawPlaces(const Session& s) {
  const bool listing = Listing(s);
  widgets::PrintAt(PlacesHeadRow, PlaceColumn, Yellow, Blue, Padded(listing ? Text().placesHead : "", PlaceWidth));
  for (std::size_t i = 0; i < ListLimit; ++i) {
    const bool shown = listing && i < s.tally.listed.size();
    const bool here = s.cursor == 1 + ChoiceCount + static_cast<int>(i);
    widgets::PrintAt(FirstChoiceRow + static_cast<int>(i), PlaceColumn, White, here ? LightBlue : Blue,
                     Padded(shown ? " " + PlaceLine(s, s.tally.listed[i]) : "", PlaceWidth));
  }
}

void DrawStatus(const std::string& text) {
  widgets::PrintAt(StatusRow, InsideColumn, Yellow, text.empty() ? Blue : Green, Padded(text, InsideWidth));
}

void DrawAll(const Session& s) {
  hantext::SetOpaqueBackground(1);
  widgets::FillCells(BoxLeft, BoxTop, BoxRight, BoxBottom, Blue);
  widgets::FrameCells(BoxLeft, BoxTop, BoxRight, BoxBottom, 1);
  const std::string head = Text().head + SaveName(s.slot);
  const std::size_t blanks = head.size() < InsideWidth ? (InsideWidth - head.size()) / 2 : 0;
  widgets::PrintAt(HeadRow, InsideColumn, White, Green, Padded(std::string(blanks, ' ') + head, InsideWidth));
  widgets::PrintAt(LabelRow, FieldColumn, White, Blue, Text().label);
  DrawCount(s);
  DrawField(s);
  DrawChoices(s);
  DrawPlaces(s);
  DrawStatus(s.status);
}

// The value typed into the field as a condition, or why it cannot be
// looked for: a whole number is looked for in every encoding that can keep
// it, anything else as a text.
std::optional<scan::Condition> TypedCondition(const std::string& typed, std::string& refusal) {
  std::int64_t number = 0;
  const char* end = typed.data() + typed.size();
  const auto [stop, error] = std::from_chars(typed.data(), end, number);
  if (stop == end && !typed.empty()) {
    bool fits = error == std::errc();
    if (fits) {
      fits = false;
      for (int e = 0; e < scan::EncodingCount; ++e) fits = fits || scan::Encodable(e, number);
    }
    if (!fits) {
      refusal = Text().tooLarge;
      return std::nullopt;
    }
    return scan::Condition{scan::Test::Equal, number, 0, ""};
  }
  try {
    hantext::JohabToUtf8(typed);
  } catch (const std::invalid_argument&) {
    refusal = Text().noJohab;
    return std::nullopt;
  }
  return scan::Condition{scan::Test::Text, 0, 0, typed};
}

// One step of the narrowing. A step that would leave no place is not taken
// (the value was mistyped, or the game was not saved again): the places
// left stay as they were.
void Step(Session& s, const scan::Condition& condition) {
  const bool compares = scan::Compares(condition.test);
  const bool start = !s.candidates || condition.test == scan::Test::Every;
  scan::Candidates next = start ? scan::Start(s.now, compares ? scan::Condition{} : condition)
                                : scan::Narrow(*s.candidates, s.now, condition);
  scan::Tally tally = scan::Count(next, ListLimit);
  if (tally.count == 0) {
    s.status = s.candidates ? Text().nothingLeft : Text().noSuchValue;
    return;
  }
  // The search keeps texts and numbers apart: a test of the other kind
  // starts it afresh, as the engine's Narrow does.
  const bool otherKind = s.candidates && !start && next.text != s.candidates->text;
  s.status = (start || otherKind) && compares ? Text().started : otherKind ? Text().otherKind : "";
  try {
    scan::SaveCandidates(s.statePath, s.identity, next);
  } catch (const std::exception& error) {
    Report(std::string(error.what()) + "; the places left are not kept for the next start");
    s.status = Text().notKept;
  }
  s.candidates = std::move(next);
  s.tally = std::move(tally);
  s.cursor = std::min(s.cursor, CursorStops(s) - 1);
}

// One edit of a field whose first cell is (column, row), from `text`, in
// input `mode`: the key that ended it and the text; nothing for Esc.
struct Edit {
  std::string key, text;
};
std::optional<Edit> EditAt(int row, int column, int width, int mode, std::string text) {
  hinput::SetInputMode(static_cast<std::int16_t>(mode));
  hantext::SetOpaqueBackground(0);
  hantext::SetTextColours(White, Black);
  const std::string result = hinput::EditLine(static_cast<std::int16_t>(row - 1), static_cast<std::int16_t>(column - 1),
                                              static_cast<std::int16_t>(width), White, Black, text);
  hantext::SetOpaqueBackground(1);
  if (result == keys::Esc) return std::nullopt;
  if (IsEmptiedField(result, text)) return Edit{result, ""};
  return Edit{text, result};
}

// Edits a field of the status row after `label`; nothing for Esc.
std::optional<std::string> AskOnStatusRow(const std::string& label, const std::string& text, int width, int mode) {
  DrawStatus("");
  widgets::PrintAt(StatusRow, InsideColumn + 1, White, Blue, label);
  const auto edit = EditAt(StatusRow, InsideColumn + 1 + static_cast<int>(label.size()), width, mode, text);
  if (!edit) return std::nullopt;
  return edit->text;
}

// The most a new entry for `place` may hold: a number's maximum selects
// its width (ValueWidth), so it must lie in that width's range; a text's
// maximum is its length.
std::optional<std::int32_t> MaximumFor(const scan::Listed& place, const std::string& typed) {
  if (!IsDigits(typed)) return std::nullopt;
  const auto value = NumberWithin(typed, place.text ? 32767 : 2147483647);
  if (!value) return std::nullopt;
  if (place.text) return *value >= 1 ? value : std::nullopt;
  return ValueWidth(*value) == place.width ? value : std::nullopt;
}

std::string DefaultMaximum(const scan::Listed& place) {
  if (place.text) return std::to_string(place.width);
  return place.width == 1 ? "255" : place.width == 2 ? "32767" : "2147483647";
}

// Why a maximum is refused, in Johab.
std::string MaximumRefusal(const scan::Listed& place) {
  if (place.text) return hantext::Utf8ToJohab("글자 수는 1..32767 입니다.");
  const char* range = place.width == 1 ? "0..255" : place.width == 2 ? "256..32767" : "32768..2147483647";
  return hantext::Utf8ToJohab(std::to_string(place.width) + "바이트 자리의 최대 값은 " + range + " 입니다.");
}

// Writes the definition with the new entry as a save is written, then loads
// it and the values again through the one loader. False, with the status
// saying why, when the definition is left as it was.
bool WriteEntry(Session& s, const NewEntry& entry) {
  std::string with;
  try {
    with = WithEntry(storage::ReadDefinition(), entry);
  } catch (const std::invalid_argument& error) {
    Report(std::string(DefinitionFileName) + ": no entry added: " + error.what());
    s.status = EntryCount >= MaxEntries ? Text().full : Text().notLaidOut;
    return false;
  }
  try {
    storage::SaveDefinition(with);
  } catch (const core::RuntimeFailure& failure) {
    Report(failure.what());
    s.status = Text().notWritten;
    return false;
  }
  LoadDefinitionTables();
  ReadValues(s.slot);
  RememberSavedValues();
  ForgetValueChanges();
  return true;
}

// Enter on a listed place: a name and a maximum, then the entry.
void AddPlace(Session& s, const scan::Listed& place) {
  if (EntryCount >= MaxEntries) {
    s.status = Text().full;
    return;
  }
  if (ValuesChanged()) {
    s.status = Text().unsaved;
    return;
  }
  // A definition keeps positions as 32-bit numbers.
  if (place.pos > INT32_MAX) {
    s.status = Text().tooFar;
    return;
  }
  const auto name = AskOnStatusRow(Text().name, "", 30, -1);
  if (!name) return;
  if (name->find_first_not_of(' ') == std::string::npos) {
    s.status = Text().noName;
    return;
  }
  std::string start = DefaultMaximum(place);
  std::optional<std::int32_t> maximum;
  for (;;) {
    const auto typed = AskOnStatusRow(Text().maximum, start, 11, 1);
    if (!typed) return;
    maximum = MaximumFor(place, *typed);
    if (maximum) break;
    display::Beep();
    DrawStatus(MaximumRefusal(place));
    display::WaitKey();
    if (display::CloseRequested()) return;
    start = *typed;
  }
  const NewEntry entry{*name, static_cast<std::int32_t>(place.pos), *maximum,
                       static_cast<std::int16_t>(place.text ? KindString : KindNumber)};
  if (WriteEntry(s, entry)) s.status = Text().added + *name;
}

// Reads the places left from the state file; one set aside is said.
void LoadKept(Session& s) {
  const std::string path = storage::LookUpSave(SaveName(s.slot)).path;
  s.identity = storage::GameFolderPath() + "/" + path;
  s.statePath = StatePath(s.identity);
  s.kept = scan::LoadCandidates(s.statePath, s.identity);
  if (!s.kept.note.empty()) {
    Report(s.kept.note);
    s.status = Text().setAside;
  }
  if (s.kept.candidates) {
    s.candidates = std::move(s.kept.candidates);
    s.tally = scan::Count(*s.candidates, ListLimit);
  }
}

// The field under the cursor: the value typed, or a move off the field.
// Returns false for Esc.
bool EditTyped(Session& s) {
  const auto edit = EditAt(FieldRow, FieldColumn, FieldWidth, 0, s.typed);
  if (!edit) return false;
  s.typed = edit->text;
  if (edit->key == keys::Up) {
    s.cursor = CursorStops(s) - 1;
  } else if (edit->key == keys::Down) {
    s.cursor = 1;
  } else if (s.typed.empty()) {
    display::Beep();
  } else if (const auto condition = TypedCondition(s.typed, s.status)) {
    Step(s, *condition);
  }
  return true;
}

}  // namespace

void FindValues(int slot) {
  Session s;
  s.slot = slot;
  LoadKept(s);
  s.now = ReadWhole(SaveName(slot));
  std::vector<std::uint16_t> under(display::SavedRectWords(PixelRight - PixelLeft + 1, PixelBottom - PixelTop + 1));
  display::SaveRect(PixelLeft, PixelTop, PixelRight, PixelBottom, under);
  for (bool open = true; open;) {
    DrawAll(s);
    if (s.cursor == 0) {
      open = EditTyped(s);
      continue;
    }
    const std::string key = display::WaitKey();
    if (key == keys::Esc) {
      open = false;
    } else if (key == keys::Up) {
      --s.cursor;
    } else if (key == keys::Down) {
      s.cursor = (s.cursor + 1) % CursorStops(s);
    } else if (key == keys::Enter && s.cursor <= ChoiceCount) {
      Step(s, scan::Condition{ChoiceTests[s.cursor - 1], 0, 0, ""});
    } else if (key == keys::Enter) {
      AddPlace(s, s.tally.listed[static_cast<std::size_t>(s.cursor - 1 - ChoiceCount)]);
      // The window's close request, in the name or the maximum, closes the
      // finder too, for the entry list to answer it.
      open = !display::CloseRequested();
    }
  }
  hantext::SetOpaqueBackground(0);
  display::RestoreRect(PixelLeft, PixelTop, under);
}

}  // namespace editor
