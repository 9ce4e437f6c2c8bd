// SPDX-License-Identifier: GPL-2.0-or-later
#include "hantext/utf8.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#include "core/utf8.h"

namespace hantext {
namespace {

constexpr char32_t kFirstSyllable = 0xAC00, kLastSyllable = 0xD7A3;
constexpr char32_t kFirstJamo = 0x3131, kLastJamo = 0x3163;
constexpr int kVowelCount = 21, kFinalCount = 28;  // finals counted with "none"

// Johab field values of the Unicode jamo orders: initials L 0..18, vowels
// V 0..20, finals T 0..27 (T 0 is no final, the fill value 1).
constexpr std::array<std::uint8_t, 19> kInitialField = {2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                                                        12, 13, 14, 15, 16, 17, 18, 19, 20};
constexpr std::array<std::uint8_t, 21> kMedialField = {3,  4,  5,  6,  7,  10, 11, 12, 13, 14, 15,
                                                       18, 19, 20, 21, 22, 23, 26, 27, 28, 29};
constexpr std::array<std::uint8_t, 28> kFinalField = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14,
                                                      15, 16, 17, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29};

// Positions among the 30 consonant jamo U+3131..U+314E of the initials in
// L order and of the finals in T order (T 1..27).
constexpr std::array<std::uint8_t, 19> kInitialJamo = {0,  1,  3,  6,  7,  8,  16, 17, 18, 20,
                                                       21, 22, 23, 24, 25, 26, 27, 28, 29};
constexpr std::array<std::uint8_t, 27> kFinalJamo = {0,  1,  2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14,
                                                     15, 16, 17, 19, 20, 21, 22, 23, 25, 26, 27, 28, 29};
constexpr int kConsonantJamo = 30;

constexpr std::uint16_t kFillInitial = 1, kFillMedial = 2, kFillFinal = 1;

constexpr std::uint16_t JohabCode(unsigned initial, unsigned medial, unsigned final) {
  return static_cast<std::uint16_t>(0x8000u | initial << 10 | medial << 5 | final);
}

// The Johab code of each compatibility jamo U+3131..U+3163: a consonant that
// can begin a syllable as a lone initial, any other as a lone final, a
// vowel between fill initial and fill final.
constexpr std::array<std::uint16_t, kLastJamo - kFirstJamo + 1> MakeJamoCodes() {
  std::array<std::uint16_t, kLastJamo - kFirstJamo + 1> codes{};
  for (std::size_t t = 0; t < kFinalJamo.size(); ++t) {
    codes[kFinalJamo[t]] = JohabCode(kFillInitial, kFillMedial, kFinalField[t + 1]);
  }
  for (std::size_t l = 0; l < kInitialJamo.size(); ++l) {
    codes[kInitialJamo[l]] = JohabCode(kInitialField[l], kFillMedial, kFillFinal);
  }
  for (std::size_t v = 0; v < kMedialField.size(); ++v) {
    codes[kConsonantJamo + v] = JohabCode(kFillInitial, kMedialField[v], kFillFinal);
  }
  return codes;
}

constexpr auto kJamoCodes = MakeJamoCodes();

// Reverse of a field table: the Unicode index of each 5-bit value, or -1.
template <std::size_t N>
constexpr std::array<std::int16_t, 32> Reverse(const std::array<std::uint8_t, N>& field) {
  std::array<std::int16_t, 32> index{};
  index.fill(-1);
  for (std::size_t k = 0; k < N; ++k) index[field[k]] = static_cast<std::int16_t>(k);
  return index;
}

constexpr auto kInitialIndex = Reverse(kInitialField);
constexpr auto kMedialIndex = Reverse(kMedialField);
constexpr auto kFinalIndex = Reverse(kFinalField);

std::string Hex(unsigned value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

[[noreturn]] void Reject(const std::string& what, std::size_t offset) {
  throw std::invalid_argument(what + " at byte offset " + std::to_string(offset));
}

// Decodes the UTF-8 sequence at `pos` and moves `pos` past it; malformed,
// overlong and surrogate sequences are rejected.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos) {
  const core::Utf8Read read = core::ReadUtf8(text, pos);
  if (read.fault != core::Utf8Fault::None) Reject(core::Utf8FaultText(text, read), read.at);
  pos += read.length;
  return read.code;
}

std::uint16_t SyllableToJohab(char32_t cp) {
  const unsigned s = cp - kFirstSyllable;
  const unsigned l = s / (kVowelCount * kFinalCount);
  const unsigned v = s / kFinalCount % kVowelCount;
  const unsigned t = s % kFinalCount;
  return JohabCode(kInitialField[l], kMedialField[v], kFinalField[t]);
}

void AppendCode(std::string& out, std::uint16_t code) {
  out.push_back(static_cast<char>(code >> 8));
  out.push_back(static_cast<char>(code & 0xFF));
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | cp >> 6));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | cp >> 12));
    out.push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The character of a two-byte Johab code, or 0 when it has none here.
char32_t JohabToCodePoint(std::uint16_t code) {
  const int l = kInitialIndex[code >> 10 & 0x1F];
  const int v = kMedialIndex[code >> 5 & 0x1F];
  const int t = kFinalIndex[code & 0x1F];
  if (l >= 0 && v >= 0 && t >= 0) {
    return kFirstSyllable + static_cast<char32_t>((l * kVowelCount + v) * kFinalCount + t);
  }
  for (std::size_t k = 0; k < kJamoCodes.size(); ++k) {
    if (kJamoCodes[k] == code) return kFirstJamo + static_cast<char32_t>(k);
  }
  return 0;
}

}  // namespace

std::string Utf8ToJohab(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t start = pos;
    const char32_t cp = DecodeUtf8(utf8, pos);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp >= kFirstSyllable && cp <= kLastSyllable) {
      AppendCode(out, SyllableToJohab(cp));
    } else if (cp >= kFirstJamo && cp <= kLastJamo) {
      AppendCode(out, kJamoCodes[cp - kFirstJamo]);
    } else {
      Reject("U+" + Hex(static_cast<unsigned>(cp), 4) +
                 " has no Johab code (only ASCII, Hangul syllables and compatibility jamo)",
             start);
    }
  }
  return out;
}

std::string JohabToUtf8(std::string_view johab) {
  std::string out;
  out.reserve(johab.size() * 3 / 2);
  for (std::size_t pos = 0; pos < johab.size();) {
    const auto lead = static_cast<unsigned char>(johab[pos]);
    if (lead < 0x80) {
      out.push_back(static_cast<char>(lead));
      ++pos;
      continue;
    }
    if (pos + 1 == johab.size()) Reject("Johab lead byte 0x" + Hex(lead, 2) + " at the end of the text", pos);
    const auto code = static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(johab[pos + 1]));
    const char32_t cp = JohabToCodePoint(code);
    if (cp == 0) Reject("Johab code 0x" + Hex(code, 4) + " is not a Hangul syllable or jamo", pos);
    AppendUtf8(out, cp);
    pos += 2;
  }
  return out;
}

namespace {

// Converts `text` one character at a time with `convert`; a character it
// rejects becomes `mark`. `length` gives the bytes of the character at a
// position (one for a malformed byte).
template <typename Convert, typename Length>
std::string Replacing(std::string_view text, char mark, Convert convert, Length length) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t n = std::min(length(text, pos), text.size() - pos);
    try {
      out += convert(text.substr(pos, n));
    } catch (const std::invalid_argument&) {
      out.push_back(mark);
    }
    pos += n;
  }
  return out;
}

std::size_t Utf8Length(std::string_view text, std::size_t pos) {
  const core::Utf8Read read = core::ReadUtf8(text, pos);
  return read.fault == core::Utf8Fault::None ? read.length : 1;
}

std::size_t JohabLength(std::string_view text, std::size_t pos) {
  return static_cast<unsigned char>(text[pos]) >= 0x80 ? 2 : 1;
}

}  // namespace

std::string NameToUtf8(std::string_view bytes) {
  if (core::IsUtf8(bytes)) return std::string(bytes);
  iconv_t cd = iconv_open("UTF-8", "CP949");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(bytes);
  std::string out(bytes.size() * 3 / 2 + 4, '\0');
  char* in = const_cast<char*>(bytes.data());
  std::size_t left = bytes.size();
  char* to = out.data();
  std::size_t room = out.size();
  const bool whole = iconv(cd, &in, &left, &to, &room) != static_cast<std::size_t>(-1) && left == 0;
  iconv_close(cd);
  if (!whole) return std::string(bytes);
  out.resize(out.size() - room);
  return out;
}

std::string Utf8ToJohabReplacing(std::string_view utf8, char mark) {
  return Replacing(utf8, mark, Utf8ToJohab, Utf8Length);
}

std::string JohabToUtf8Replacing(std::string_view johab, char mark) {
  return Replacing(johab, mark, JohabToUtf8, JohabLength);
}

}  // namespace hantext
