// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The state of the two-set Hangul automaton and the steps that change it
// without touching the screen: the syllable under composition, the key or
// syllable held back for the next call, and the undo history of the
// syllable under composition.
#include <cstdint>
#include <string_view>

#include "core/tables.h"

namespace htget {

// A two-byte Johab code, a key code as the keyboard delivers it (one byte,
// or 0 and a scan code), or the empty string.
using Code = core::ShortString<2>;

// Johab codes of the three positions; (1, 2, 1) is the empty composition.
struct Composition {
  std::int16_t Initial;
  std::int16_t Medial;
  std::int16_t Final;
  bool operator==(const Composition&) const = default;
};
inline constexpr Composition EmptyComposition = {1, 2, 1};

// Separates the syllables in History.
inline constexpr std::string_view BlankMarker = "  ";
inline constexpr int HistorySize = 5;

// Empties PendingOutput and sets every History entry to the blank marker.
// The key tables are compile-time constants and need no loading.
void LoadHangulTables();

// Hangul letters are composed only while the input mode is -1; any other
// value is Latin input. The line editor owns the meaning and toggles it.
std::int16_t InputMode();
void SetInputMode(std::int16_t mode);

const Composition& CurrentComposition();
bool SyllableUnderComposition();

// The two-byte Johab code of the composition, and the reverse.
Code EncodeSyllable();
void DecodeSyllable(std::string_view code);
void ResetComposition();

// History: PushHistory makes `entry` (two bytes) the top, losing the
// oldest entry; PopHistory drops the top, refills the bottom with a blank
// marker and returns the new top. The views stay valid until History
// changes again.
void PushHistory(std::string_view entry);
std::string_view PopHistory();
std::string_view HistoryTop();
void ReplaceHistoryTop(std::string_view entry);

// Whether a key or syllable is held back, and taking it ("" when there is
// none).
bool HasPendingOutput();
Code TakePendingOutput();

// A key that is not a Hangul letter: finishes the syllable under
// composition, if any, and holds the key back for the next call; returns
// what goes to the editor now. Closes the syllable's history.
Code PassKey(Code key);

// What a Hangul letter did.
enum class LetterEffect {
  Grew,      // the composition changed into `syllable`, to be drawn; nothing finished
  Finished,  // `syllable` is finished; the next one is held back for drawing
  MovedOn,   // `syllable` lost its final to the next one; draw and hand it over
};
struct LetterStep {
  LetterEffect effect;
  Code syllable;  // the code of the composition for Grew, else the finished syllable
};

// Applies one Hangul letter (index 0..25 for a..z) with or without Shift
// and records the resulting composition in History.
LetterStep ComposeLetter(int letter, bool shifted);

}  // namespace htget
