// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The built-in tables of the two-set keyboard: which jamo each letter key
// gives, and how consonants and vowels combine. All codes are Johab codes
// of their position (initial, medial or final).
#include <array>
#include <cstdint>

namespace htget {

// Values below 100 are initial consonant codes; 100 + n is the medial n.
inline constexpr std::int16_t VowelBase = 100;

// Indexed by letter, a = 0 ... z = 25.
inline constexpr std::array<std::int16_t, 26> KeyMap = {
    8,   126, 16,  13, 5, 7, 20, 113, 105, 107, 103, 129, 127,  // a..m
    120, 104, 110, 9,  2, 4, 11, 111, 19,  14,  18,  119, 17,   // n..z
};
// The same with Shift held: ㄸ ㅒ ㅖ ㅃ ㄲ ㅆ ㅉ on e o p q r t w.
inline constexpr std::array<std::int16_t, 26> ShiftKeyMap = {
    8,   126, 16,  13, 6, 7, 20, 113, 105, 107, 103, 129, 127,  // a..m
    120, 106, 112, 10, 3, 4, 12, 111, 19,  15,  18,  119, 17,   // n..z
};

// The final code of an initial consonant; 1 where it cannot close a
// syllable (ㄸ ㅃ ㅉ).
inline constexpr std::array<std::int16_t, 21> InitialToFinal = {
    0, 1, 2, 3, 5, 8, 1, 9, 17, 19, 1, 21, 22, 23, 24, 1, 25, 26, 27, 28, 29,
};

// The initial code of a final consonant; 100 + n names row n of
// CompoundFinals for a compound final.
inline constexpr std::array<std::int16_t, 30> FinalToInitial = {
    0,   1,   2, 3, 100, 4,   101, 102, 5,  7,  103, 104, 105, 106, 107,
    108, 109, 8, 1, 9,   110, 11,  12,  13, 14, 16,  17,  18,  19,  20,
};

struct CompoundFinal {
  std::int16_t First;     // final code of the first consonant
  std::int16_t Added;     // initial code of the consonant typed after it
  std::int16_t Compound;  // final code of the pair
};
inline constexpr std::array<CompoundFinal, 11> CompoundFinals = {{
    {2, 11, 4},    // ㄱㅅ ㄳ
    {5, 14, 6},    // ㄴㅈ ㄵ
    {5, 20, 7},    // ㄴㅎ ㄶ
    {9, 2, 10},    // ㄹㄱ ㄺ
    {9, 8, 11},    // ㄹㅁ ㄻ
    {9, 9, 12},    // ㄹㅂ ㄼ
    {9, 11, 13},   // ㄹㅅ ㄽ
    {9, 18, 14},   // ㄹㅌ ㄾ
    {9, 19, 15},   // ㄹㅍ ㄿ
    {9, 20, 16},   // ㄹㅎ ㅀ
    {19, 11, 20},  // ㅂㅅ ㅄ
}};

struct CompoundVowel {
  std::int16_t Vowel;
  std::int16_t Added;
  std::int16_t Compound;
};
inline constexpr std::array<CompoundVowel, 7> CompoundVowels = {{
    {13, 3, 14},   // ㅗㅏ ㅘ
    {13, 4, 15},   // ㅗㅐ ㅙ
    {13, 29, 18},  // ㅗㅣ ㅚ
    {20, 7, 21},   // ㅜㅓ ㅝ
    {20, 10, 22},  // ㅜㅔ ㅞ
    {20, 29, 23},  // ㅜㅣ ㅟ
    {27, 29, 28},  // ㅡㅣ ㅢ
}};

}  // namespace htget
