// SPDX-License-Identifier: GPL-2.0-or-later
#include "two_set_words.h"

#include <array>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string_view>

#include "display/display.h"
#include "hantext/text.h"
#include "htget/compose.h"

namespace twoset {
namespace {

// Keys of the jamo in Unicode order: 19 initials, 21 medials, 27 finals.
constexpr std::array<std::string_view, 19> InitialKeys = {"r", "R", "s", "e", "E", "f", "a", "q", "Q", "t",
                                                          "T", "d", "w", "W", "c", "z", "x", "v", "g"};
constexpr std::array<std::string_view, 21> MedialKeys = {"k",  "o", "i", "O",  "j",  "p",  "u", "P", "h",  "hk", "ho",
                                                         "hl", "y", "n", "nj", "np", "nl", "b", "m", "ml", "l"};
constexpr std::array<std::string_view, 28> FinalKeys = {"",   "r",  "R",  "rt", "s",  "sw", "sg", "e", "f",  "fr",
                                                        "fa", "fq", "ft", "fx", "fv", "fg", "a",  "q", "qt", "t",
                                                        "T",  "d",  "w",  "c",  "z",  "x",  "v",  "g"};
// Medial indices of ㅘ ㅙ ㅚ ㅝ ㅞ ㅟ ㅢ; final indices of ㄳ ㄵ ㄶ ㄺ..ㅀ ㅄ.
constexpr std::array<int, 7> CompoundMedials = {9, 10, 11, 14, 15, 16, 19};
constexpr std::array<int, 11> CompoundFinalIndices = {3, 5, 6, 9, 10, 11, 12, 13, 14, 15, 18};

template <std::size_t N>
bool Contains(const std::array<int, N>& values, int v) {
  for (int x : values) {
    if (x == v) return true;
  }
  return false;
}

// Decodes UTF-8 without checks beyond what the dictionary needs.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const int length = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = length == 1 ? b : b & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < s.size(); ++k) {
      c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    }
    out.push_back(c);
    i += length;
  }
  return out;
}

// Conjoining jamo (initial, medial, optional final) into precomposed
// syllables; false when the text holds anything else.
bool ToSyllables(const std::u32string& jamo, std::u32string& syllables) {
  for (std::size_t i = 0; i < jamo.size();) {
    if (i + 1 >= jamo.size()) return false;
    const char32_t l = jamo[i], v = jamo[i + 1];
    if (l < 0x1100 || l > 0x1112 || v < 0x1161 || v > 0x1175) return false;
    int t = 0;
    i += 2;
    if (i < jamo.size() && jamo[i] >= 0x11A8 && jamo[i] <= 0x11C2) t = static_cast<int>(jamo[i++] - 0x11A7);
    syllables.push_back(0xAC00 + ((l - 0x1100) * 21 + (v - 0x1161)) * 28 + t);
  }
  return !syllables.empty();
}

}  // namespace

std::string CodePointToUtf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::vector<Word> LoadDictionaryWords(const char* path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(std::string("cannot read ") + path);
  std::vector<Word> words;
  std::set<std::u32string> seen;
  std::string line;
  while (std::getline(in, line)) {
    std::u32string syllables;
    if (!ToSyllables(DecodeUtf8(line.substr(0, line.find('/'))), syllables)) continue;
    if (!seen.insert(syllables).second) continue;
    Word word;
    for (char32_t s : syllables) {
      const int n = static_cast<int>(s - 0xAC00);
      word.utf8 += CodePointToUtf8(s);
      word.strokes += InitialKeys[n / 588];
      word.strokes += MedialKeys[n % 588 / 28];
      word.strokes += FinalKeys[n % 28];
    }
    words.push_back(std::move(word));
  }
  return words;
}

// Of the differences, only the compound final after a compound vowel can
// show in a word written in whole syllables: every syllable has an initial,
// so no vowel is ever typed without one, and every initial key is followed
// by a vowel key, so no initial is ever typed twice.
bool DiffersByDesign(const Word& word) {
  for (char32_t s : DecodeUtf8(word.utf8)) {
    const int n = static_cast<int>(s - 0xAC00);
    if (Contains(CompoundMedials, n % 588 / 28) && Contains(CompoundFinalIndices, n % 28)) return true;
  }
  return false;
}

std::string ComposeWithLibhangul(HangulInputContext* context, const std::string& strokes) {
  std::string out;
  auto append = [&](const ucschar* s) {
    for (; s && *s; ++s) out += CodePointToUtf8(*s);
  };
  for (char key : strokes) {
    hangul_ic_process(context, key);
    append(hangul_ic_get_commit_string(context));
  }
  append(hangul_ic_flush(context));
  return out;
}

std::vector<display::ScriptStep> TypingScript(const std::vector<Word>& words) {
  std::vector<display::ScriptStep> steps;
  auto press = [&](char c, std::uint8_t shift) {
    steps.push_back({display::ScriptStep::Kind::Key, {std::string(1, c), shift}, 0, {}});
  };
  for (const Word& word : words) {
    for (char key : word.strokes) press(key, key >= 'A' && key <= 'Z' ? 0x02 : 0);
    press(' ', 0);
  }
  return steps;
}

void PrepareComposeKey() {
  display::SetGraphicsMode();
  hantext::ResetTextState();
  hantext::SetOpaqueBackground(1);
  htget::ResetComposition();
  htget::LoadHangulTables();
  htget::SetInputMode(-1);
}

std::string ComposeTypedWord() {
  std::string johab;
  for (;;) {
    const htget::KeyResult r = htget::ComposeKey(15, 1, 80, 0, 0, 0);
    if (r == " ") return johab;
    johab += r;
  }
}

}  // namespace twoset
