// SPDX-License-Identifier: GPL-2.0-or-later
#include "htget/compose.h"

#include "display/display.h"
#include "display/keys.h"
#include "hantext/characters.h"
#include "hantext/text.h"

namespace htget {
namespace {

constexpr std::uint8_t EitherShift = 0x03;
using display::keys::SymbolKey;
using hantext::IsLeadByte;

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Whether the key is the one-byte key `one`, compared without a call.
bool Is(const Code& key, const std::string& one) { return key.size() == 1 && key.front() == one.front(); }

// Takes back the last key stroke of the syllable under composition. Kept
// out of line, as is ReadSymbolCode, so that the letters' path through
// ComposeKey keeps no text of theirs in memory.
[[gnu::noinline]] void TakeBackStroke(std::int16_t fg, std::int16_t bg, std::int16_t maxLength, std::int16_t row,
                                      std::int16_t cursorColumn, std::int16_t fieldColumn) {
  Code previous(PopHistory());
  DecodeSyllable(previous);
  // A blank marker prints two blanks where the syllable stood.
  const bool drawn = DrawComposition(fg, bg, maxLength, previous, row, cursorColumn, fieldColumn);
  if (previous == BlankMarker) ResetComposition();
  // Removes the highlight just drawn; with nothing drawn there is none.
  if (drawn) hantext::FillCell(hantext::RowToY(row), cursorColumn, 1, hantext::CellExclusiveOr);
}

// Waits for the key after 212 and returns both as one two-byte character.
[[gnu::noinline]] KeyResult ReadSymbolCode() { return static_cast<char>(SymbolKey) + display::WaitKey(); }

}  // namespace

KeyResult ComposeKey(std::int16_t fg, std::int16_t bg, std::int16_t maxLength, std::int16_t row,
                     std::int16_t cursorColumn, std::int16_t fieldColumn) {
  if (Code pending = TakePendingOutput(); !pending.empty()) {
    if (!IsLeadByte(pending.front())) return pending;
    DrawComposition(fg, bg, maxLength, pending, row, cursorColumn, fieldColumn);
    return {};
  }

  const Code key = display::PollKey();
  if (key.empty()) return key;
  const char first = key.front();

  // Hangul letters first, as nearly every key typed is one; the keys
  // tested after them are no letters, so the order changes nothing else.
  if (key.size() == 1 && IsLetter(first) && InputMode() == -1) {
    if (!SyllableFits(maxLength, cursorColumn, fieldColumn)) return {};
    const bool shifted = (display::ReadShiftState() & EitherShift) != 0;
    LetterStep step = ComposeLetter((first & 0xDF) - 'A', shifted);
    if (step.effect == LetterEffect::Finished) return step.syllable;
    // A grown composition and a syllable that lost its final are drawn; only
    // the second is handed over.
    Code drawn = step.syllable;
    DrawComposition(fg, bg, maxLength, drawn, row, cursorColumn, fieldColumn);
    return step.effect == LetterEffect::MovedOn ? step.syllable : Code();
  }
  if (Is(key, display::keys::Enter)) {
    PushHistory(BlankMarker);
    return PassKey(key);
  }
  if (Is(key, display::keys::Backspace)) {
    if (HistoryTop() == BlankMarker) return key;
    TakeBackStroke(fg, bg, maxLength, row, cursorColumn, fieldColumn);
    return {};
  }
  if (static_cast<unsigned char>(first) == SymbolKey) {
    const KeyResult result = SyllableUnderComposition() ? KeyResult() : ReadSymbolCode();
    ReplaceHistoryTop(BlankMarker);
    return result;
  }
  // Extended keys, the blank and every other key.
  return PassKey(key);
}

}  // namespace htget
