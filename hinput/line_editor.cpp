// SPDX-License-Identifier: GPL-2.0-or-later
#include "hinput/line_editor.h"

#include <algorithm>
#include <utility>

#include "display/display.h"
#include "display/keys.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "htget/compose.h"

namespace hinput {
namespace {

std::int16_t insertMode = -1;
int tabWidth = 8;
int blinkPolls = 200;

constexpr std::uint8_t ShiftOrAlt = 0x0B;

using namespace display::keys;
using hantext::CharacterLength;
using hantext::IsLeadByte;

// Whether a two-byte character starts at byte index i, reading the text
// from its start (a second byte may be 0x80 or above as well).
bool TwoByteCharacterStartsAt(const std::string& text, std::size_t i) {
  std::size_t start = 0;
  while (start < i && start < text.size()) start += CharacterLength(text, start);
  return start == i && i < text.size() && IsLeadByte(text[i]);
}

std::string CutToCharacters(const std::string& s, std::size_t n) { return std::string(hantext::CutToCharacters(s, n)); }

struct Field {
  std::int16_t row, column, maxLength, fg, bg;
  std::string text;
  std::string startText;
  std::size_t position;  // 1 is before the first byte

  std::size_t Max() const { return static_cast<std::size_t>(std::max<std::int16_t>(maxLength, 0)); }
  int Y() const { return hantext::RowToY(row); }
  std::int16_t CursorColumn() const { return static_cast<std::int16_t>(column + position - 1); }
  bool LeadByteAtCursor() const { return position <= text.size() && IsLeadByte(text[position - 1]); }

  void Draw() const {
    hantext::SetTextColours(fg, bg);
    hantext::SetTextEffects("");
    hantext::PrintText((text + std::string(Max() + 1, ' ')).substr(0, Max() + 1));
  }

  void ToggleCursor(bool wide) const {
    hantext::SetTextColours(fg, bg);
    hantext::FillCell(Y(), CursorColumn(), wide ? 1 : 0, hantext::CellExclusiveOr);
  }

  // Moves to the start of the character that ends just before the cursor;
  // from beyond the end of the text, back by one.
  void MoveBack() {
    if (position > text.size() + 1) {
      --position;
      return;
    }
    std::size_t start = 1, previous = 1;
    while (start < position) {
      previous = start;
      start += CharacterLength(text, start - 1);
    }
    position = previous;
  }

  void DeleteAtCursor() {
    if (position <= text.size()) text.erase(position - 1, CharacterLength(text, position - 1));
  }

  void TakeBackspace() {
    if (text.size() >= 2 && position >= 2) {
      MoveBack();
      DeleteAtCursor();
    } else if (text.size() == 1) {
      text.clear();
      position = 1;
    } else {
      return;
    }
    Draw();
  }

  void MoveRight() {
    if (position <= text.size()) {
      position = std::min(position + CharacterLength(text, position - 1), text.size() + 1);
    }
  }

  void InsertTyped(std::string s) {
    const std::size_t room = Max() > text.size() ? Max() - text.size() : 0;
    if (s == "\t") s = std::string(std::min<std::size_t>(tabWidth, room), ' ');
    // A two-byte character with one byte of room left is dropped, like any
    // text that does not fit.
    if (text.size() < Max() && s.size() <= room) {
      text.insert(std::min(position - 1, text.size()), s);
      position += s.size();
    }
    Draw();
  }

  void OverwriteTyped(std::string s) {
    if (s == "\t") s = std::string(tabWidth, ' ');
    const std::size_t advance = s.size();
    const std::size_t at = position - 1;
    // Replaces both bytes of a two-byte character the string ends on.
    const std::size_t last = s.size() == 1 ? at : at + s.size() - 1;
    if (TwoByteCharacterStartsAt(text, last)) s += ' ';
    if (text.size() > position) {
      s = CutToCharacters(s, text.size() - at);
      text.replace(at, s.size(), s);
    } else if (text.size() + 1 == Max() && CutToCharacters(s, 1).empty()) {
      // A two-byte character with one byte of room left is dropped.
      return;
    } else {
      text += s;
    }
    if (text.size() > Max()) text = CutToCharacters(text, Max());
    position = std::min(position + advance, Max() + 1);
    Draw();
  }

  // Carries out one key or character; true when it ends the edit.
  bool Handle(const std::string& key) {
    if (key == Esc || key == Enter || key == Up || key == Down) return true;
    if (key == Insert) {
      insertMode = static_cast<std::int16_t>(~insertMode);
    } else if (key == AltB) {
      if (!startText.empty()) {
        text = startText;
        position = text.size() + 1;
        Draw();
      }
    } else if (key == Backspace) {
      TakeBackspace();
    } else if (key == Delete) {
      if (!text.empty()) {
        DeleteAtCursor();
        Draw();
      }
    } else if (key == Left) {
      if (text.size() >= 2 && position >= 2) MoveBack();
    } else if (key == Right) {
      MoveRight();
    } else if (key == Home) {
      position = 1;
    } else if (key == End) {
      position = text.size() + 1;
    } else if (key.front() == '\0') {
      // Other extended keys are ignored.
    } else if (key == " " && (display::ReadShiftState() & ShiftOrAlt) != 0) {
      SetInputMode(static_cast<std::int16_t>(~InputMode()));
    } else if (insertMode != 0) {
      InsertTyped(key);
    } else {
      OverwriteTyped(key);
    }
    return false;
  }

  // Polls the automaton with the cursor blinking until it hands something
  // over; the screen at the cursor is as before when this returns.
  std::string NextKey() const {
    hantext::SaveCell(Y(), CursorColumn(), 1);
    ToggleCursor(LeadByteAtCursor());
    std::string key;
    do {
      // The cursor changes only after the phase's polls: a backend that
      // sleeps waits for the whole phase at once.
      display::BeginTimedWait(blinkPolls);
      for (int i = 0; i < blinkPolls && key.empty(); ++i) {
        key = htget::ComposeKey(fg, bg, maxLength, row, CursorColumn(), column);
      }
      ToggleCursor(LeadByteAtCursor() || htget::SyllableUnderComposition());
    } while (key.empty());
    hantext::RestoreCell(Y(), CursorColumn(), 1);
    return key;
  }
};

// What EditLine returns and leaves in the text argument for the ending key.
std::string Finish(const std::string& key, std::string& text) {
  if (key == Esc) {
    text.clear();
    return Esc;
  }
  if (text.empty()) {
    text = key == Enter ? Down : std::string();
    return key;
  }
  return std::exchange(text, key);
}

}  // namespace

std::int16_t InsertMode() { return insertMode; }

void InitLineEditor() {
  htget::ResetComposition();
  tabWidth = 8;
  SetInputMode(-1);
  insertMode = -1;
  blinkPolls = 200;
  htget::LoadHangulTables();
}

std::string EditLine(std::int16_t row, std::int16_t column, std::int16_t maxLength, std::int16_t fg, std::int16_t bg,
                     std::string& text) {
  hantext::SetOpaqueBackground(1);
  hantext::SetCodeConversion(0);
  hantext::SetSingleByteMode(0);
  hantext::SetKeepPosition(1);
  hantext::SetTextEffects("");
  hantext::SetTextPosition(hantext::RowToY(row), hantext::ColumnToX(column));

  Field field{row, column, maxLength, fg, bg, text, text, text.size() + 1};
  field.Draw();
  std::string key;
  do {
    key = field.NextKey();
  } while (!field.Handle(key));
  text = field.text;
  hantext::SetKeepPosition(0);
  return Finish(key, text);
}

bool IsEmptiedField(const std::string& result, const std::string& left) {
  if (result == display::keys::Enter) return left == display::keys::Down;
  return (result == display::keys::Up || result == display::keys::Down) && left.empty();
}

}  // namespace hinput
