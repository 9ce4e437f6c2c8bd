// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Korean words from the hunspell dictionary as two-set key strokes, and
// the same strokes composed by libhangul's keyboard "2", for comparing the
// automaton with an independent implementation.
#include <hangul.h>

#include <string>
#include <vector>

#include "display/script.h"

namespace twoset {

struct Word {
  std::string utf8;     // the word as written, precomposed syllables
  std::string strokes;  // letter keys; an upper-case letter is typed with Shift
};

// The distinct stems of the dictionary that consist of modern Hangul
// syllables only, in dictionary order.
std::vector<Word> LoadDictionaryWords(const char* path);

// Words where this automaton and libhangul part by design. The automaton
// doubles an initial typed twice (ㄱㄱ is ㄲ), keeps a lone vowel open for a
// final (ㅏㄴ is one syllable) and forms no compound final after a compound
// vowel (괄 + ㄱ stays 괄ㄱ, libhangul gives 괅).
bool DiffersByDesign(const Word& word);

// The strokes fed one by one to libhangul and flushed at the end, as UTF-8.
std::string ComposeWithLibhangul(HangulInputContext* context, const std::string& strokes);

// Key presses typing each word's strokes followed by a blank.
std::vector<display::ScriptStep> TypingScript(const std::vector<Word>& words);

// Puts the screen, the text library and the automaton into the state the
// line editor gives them, in Hangul mode; the backend must be chosen.
void PrepareComposeKey();

// Calls ComposeKey, in a field wide enough for any word, until it hands over
// the blank that ends a typed word; returns the syllables before it (Johab).
std::string ComposeTypedWord();

std::string CodePointToUtf8(char32_t c);

}  // namespace twoset
