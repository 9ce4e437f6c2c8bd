// SPDX-License-Identifier: GPL-2.0-or-later
#include "htget/automaton.h"

#include <algorithm>
#include <array>
#include <utility>

#include "htget/tables.h"

namespace htget {
namespace {

Composition composition = EmptyComposition;
Code pendingOutput;

// One History entry: every entry is a two-byte code or the blank marker.
using HistoryEntry = std::array<char, 2>;
constexpr HistoryEntry BlankEntry = {' ', ' '};

// History as a ring: history[top] is the top, the entries after it (going
// round) are older. Pushing and popping move `top` instead of the entries.
std::array<HistoryEntry, HistorySize> history = {BlankEntry, BlankEntry, BlankEntry, BlankEntry, BlankEntry};
std::size_t top = 0;

// The entry of a code (blanks fill a shorter one), made in registers: filled
// a byte at a time in memory and then read back as one word, it made every
// push wait for the bytes to arrive.
HistoryEntry ToEntry(std::string_view code) {
  if (code.size() >= 2) return {code[0], code[1]};
  return {code.empty() ? ' ' : code[0], ' '};
}

std::string_view View(const HistoryEntry& entry) { return {entry.data(), entry.size()}; }

std::int16_t inputMode = -1;

constexpr std::int16_t NoInitial = 1;
constexpr std::int16_t NoMedial = 2;
constexpr std::int16_t NoFinal = 1;

bool IsCompoundVowel(std::int16_t medial) {
  return std::any_of(CompoundVowels.begin(), CompoundVowels.end(),
                     [&](const CompoundVowel& row) { return row.Compound == medial; });
}

// The syllable so far is handed to the editor and `next` begins; `next` is
// drawn on the following call, once the editor has moved past the finished
// one.
LetterStep FinishAndStart(Composition next) {
  LetterStep step{LetterEffect::Finished, EncodeSyllable()};
  composition = next;
  PushHistory(BlankMarker);
  pendingOutput = EncodeSyllable();
  return step;
}

LetterStep AddConsonant(std::int16_t c, int letter) {
  Composition& s = composition;
  if (s.Medial == NoMedial) {
    if (s.Initial == NoInitial) {
      s.Initial = c;
      PushHistory(BlankMarker);
      return {LetterEffect::Grew, {}};
    }
    // ㄱ ㄷ ㅂ ㅅ ㅈ typed twice become their tense form, the next code.
    if (KeyMap[letter] != ShiftKeyMap[letter] && KeyMap[letter] == s.Initial) {
      ++s.Initial;
      PushHistory(BlankMarker);
      return {LetterEffect::Grew, {}};
    }
    return FinishAndStart({c, NoMedial, NoFinal});
  }
  if (s.Final == NoFinal) {
    const std::int16_t final = InitialToFinal[c];
    if (final == NoFinal) return FinishAndStart({c, NoMedial, NoFinal});
    s.Final = final;
    return {LetterEffect::Grew, {}};
  }
  if (!IsCompoundVowel(s.Medial)) {
    for (const CompoundFinal& row : CompoundFinals) {
      if (row.First == s.Final && row.Added == c) {
        s.Final = row.Compound;
        return {LetterEffect::Grew, {}};
      }
    }
  }
  return FinishAndStart({c, NoMedial, NoFinal});
}

LetterStep AddVowel(std::int16_t v) {
  Composition& s = composition;
  if (s.Medial == NoMedial) {
    s.Medial = v;
    return {LetterEffect::Grew, {}};
  }
  if (s.Final == NoFinal) {
    for (const CompoundVowel& row : CompoundVowels) {
      if (row.Vowel == s.Medial && row.Added == v) {
        s.Medial = row.Compound;
        return {LetterEffect::Grew, {}};
      }
    }
    return FinishAndStart({NoInitial, v, NoFinal});
  }
  // The final consonant (or the second half of a compound final) becomes
  // the initial of the new syllable.
  std::int16_t moved = FinalToInitial[s.Final];
  s.Final = NoFinal;
  if (moved >= VowelBase) {
    const CompoundFinal& row = CompoundFinals[moved - VowelBase];
    s.Final = row.First;
    moved = row.Added;
  }
  LetterStep step{LetterEffect::MovedOn, EncodeSyllable()};
  PushHistory(BlankMarker);
  s = {moved, NoMedial, NoFinal};
  // Backspace in the new syllable goes back to the lone consonant first.
  PushHistory(EncodeSyllable());
  s = {moved, v, NoFinal};
  pendingOutput = EncodeSyllable();
  return step;
}

}  // namespace

void LoadHangulTables() {
  pendingOutput = {};
  history.fill(BlankEntry);
  top = 0;
}

std::int16_t InputMode() { return inputMode; }
void SetInputMode(std::int16_t mode) { inputMode = mode; }

const Composition& CurrentComposition() { return composition; }
bool SyllableUnderComposition() { return composition != EmptyComposition; }

Code EncodeSyllable() {
  const int high = 0x80 | (composition.Initial * 4) | (composition.Medial / 8);
  const int low = ((composition.Medial * 32) & 0xFF) | composition.Final;
  return Code::Of(high, low);
}

void DecodeSyllable(std::string_view code) {
  const int high = static_cast<unsigned char>(code.front());
  const int low = static_cast<unsigned char>(code.back());
  composition.Initial = static_cast<std::int16_t>((high & 0x7C) / 4);
  composition.Medial = static_cast<std::int16_t>((high & 0x03) * 8 + (low & 0xE0) / 32);
  composition.Final = static_cast<std::int16_t>(low & 0x1F);
}

void ResetComposition() { composition = EmptyComposition; }

void PushHistory(std::string_view entry) {
  // The oldest entry's place becomes the new top.
  top = (top + HistorySize - 1) % HistorySize;
  history[top] = ToEntry(entry);
}

std::string_view PopHistory() {
  // The top's place becomes the oldest entry, a blank marker.
  history[top] = BlankEntry;
  top = (top + 1) % HistorySize;
  return View(history[top]);
}

std::string_view HistoryTop() { return View(history[top]); }
void ReplaceHistoryTop(std::string_view entry) { history[top] = ToEntry(entry); }

bool HasPendingOutput() { return !pendingOutput.empty(); }
Code TakePendingOutput() { return std::exchange(pendingOutput, {}); }

Code PassKey(Code key) {
  ReplaceHistoryTop(BlankMarker);
  if (!SyllableUnderComposition()) return key;
  pendingOutput = key;
  const Code finished = EncodeSyllable();
  ResetComposition();
  return finished;
}

LetterStep ComposeLetter(int letter, bool shifted) {
  const std::int16_t value = (shifted ? ShiftKeyMap : KeyMap)[letter];
  LetterStep step =
      value < VowelBase ? AddConsonant(value, letter) : AddVowel(static_cast<std::int16_t>(value - VowelBase));
  const Code now = EncodeSyllable();
  PushHistory(now);
  if (step.effect == LetterEffect::Grew) step.syllable = now;
  return step;
}

}  // namespace htget
