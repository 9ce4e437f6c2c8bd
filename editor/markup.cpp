// SPDX-License-Identifier: GPL-2.0-or-later
#include "editor/markup.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/display.h"
#include "hantext/characters.h"
#include "hantext/text.h"
#include "widgets/panels.h"

namespace editor {
namespace {

// The colours of the characters still to print on the current line.
std::int16_t MarkupFg = 0;
std::int16_t MarkupBg = 0;

constexpr int LastColumn = 80;
constexpr int LineWidth = 70;

// Draws one character of `width` columns at the column, unless its cells
// would run past the screen's right edge (the text library would wrap them
// to the left edge one pixel row lower), and moves the column on.
void PlaceCharacter(int& column, int row, std::string_view character, int width) {
  if (column + width - 1 <= LastColumn) {
    widgets::PrintAt(row, column, MarkupFg, MarkupBg, character);
  }
  column += width;
}

// Reads a colour number as a decimal reader does: blanks are ignored, the
// reading stops at the first byte that cannot continue the number, and a
// fraction rounds to the nearest integer (halves up). Only the low four bits
// are used, so the number is reduced as it is read and any length is safe.
std::int16_t ColourNumber(std::string_view number) {
  int value = 0;
  bool fraction = false;
  for (const char c : number) {
    if (c == ' ') continue;
    if (c == '.' && !fraction) {
      fraction = true;
      continue;
    }
    if (c < '0' || c > '9') break;
    if (fraction) {
      value += c >= '5' ? 1 : 0;
      break;
    }
    value = (value * 10 + (c - '0')) % 16;
  }
  return static_cast<std::int16_t>(value & 15);
}

// The colour escape whose first digit is text[start]: every byte up to the
// first "f" (foreground) or "b" (background) is the number. Returns the
// index of the letter; without one the escape is ignored and the rest of the
// line is taken with it.
std::size_t SetMarkupColour(std::string_view text, std::size_t start) {
  const std::size_t letter = text.find_first_of("fb", start);
  if (letter == std::string_view::npos) return text.size() - 1;
  (text[letter] == 'f' ? MarkupFg : MarkupBg) = ColourNumber(text.substr(start, letter - start));
  return letter;
}

// Carries out the escape whose backslash is text[i], which is not the last
// byte, and returns the index of the escape's last byte. A backslash before
// a byte that is no escape is dropped alone: that byte is ordinary text.
std::size_t CarryOutEscape(int& column, int row, std::string_view text, std::size_t i) {
  const char e = text[i + 1];
  switch (e) {
    case 'a':
      display::Beep();
      return i + 1;
    case 't':
      column += 8;
      return i + 1;
    case 'w':
      display::WaitKey();
      return i + 1;
    case '\\':
      PlaceCharacter(column, row, "\\", 1);
      return i + 1;
    default:
      break;
  }
  if (e >= '0' && e <= '9') return SetMarkupColour(text, i + 1);
  return i;
}

}  // namespace

void PrintMarkupLine(int& column, int row, int foreground, int background, std::string_view text) {
  hantext::SetTextColours(foreground, background);
  MarkupFg = static_cast<std::int16_t>(foreground);
  MarkupBg = static_cast<std::int16_t>(background);
  widgets::LocateCell(column, row);
  hantext::PrintText(std::string(std::clamp(LastColumn + 1 - column, 0, LineWidth), ' '));

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (hantext::IsLeadByte(c)) {
      // A lead byte at the very end goes alone; the text library draws it
      // as a blank, and it still takes two columns.
      PlaceCharacter(column, row, text.substr(i, 2), 2);
      ++i;
    } else if (c != '\\') {
      PlaceCharacter(column, row, text.substr(i, 1), 1);
    } else if (i + 1 < text.size()) {
      i = CarryOutEscape(column, row, text, i);
    }
  }
}

}  // namespace editor
