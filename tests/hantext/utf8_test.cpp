// SPDX-License-Identifier: GPL-2.0-or-later
// UTF-8 <-> Johab, checked against the C library's own JOHAB converter.
#include "hantext/utf8.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace {

// One character (or a short text) through iconv; nullopt when iconv
// rejects it.
class Iconv {
 public:
  Iconv(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
  ~Iconv() {
    if (handle_ != reinterpret_cast<iconv_t>(-1)) iconv_close(handle_);
  }
  bool ok() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

  std::optional<std::string> operator()(const std::string& in) {
    iconv(handle_, nullptr, nullptr, nullptr, nullptr);
    std::string input = in;
    char out[64];
    char* src = input.data();
    char* dst = out;
    std::size_t srcLeft = input.size(), dstLeft = sizeof out;
    if (iconv(handle_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) return std::nullopt;
    return std::string(out, dst);
  }

 private:
  iconv_t handle_;
};

std::string Utf8Of(char32_t cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else {
    s += static_cast<char>(0xE0 | cp >> 12);
    s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

std::string Hex(const std::string& bytes) {
  std::string out;
  char part[4];
  for (unsigned char b : bytes) {
    std::snprintf(part, sizeof part, "%02X ", b);
    out += part;
  }
  return out;
}

// Both directions for every code point of [first, last] agree with iconv.
void ExpectAgreesWithIconv(char32_t first, char32_t last) {
  Iconv toJohab("JOHAB", "UTF-8"), toUtf8("UTF-8", "JOHAB");
  ASSERT_TRUE(toJohab.ok() && toUtf8.ok()) << "iconv has no JOHAB converter";
  int wrong = 0;
  for (char32_t cp = first; cp <= last; ++cp) {
    const std::string utf8 = Utf8Of(cp);
    const auto johab = toJohab(utf8);
    ASSERT_TRUE(johab) << "iconv rejects U+" << std::hex << static_cast<unsigned>(cp);
    const std::string ours = hantext::Utf8ToJohab(utf8);
    const std::string back = hantext::JohabToUtf8(*johab);
    if (ours != *johab || back != utf8 || toUtf8(ours) != utf8) {
      if (++wrong <= 5) {
        ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(cp) << ": ours " << Hex(ours) << ", iconv "
                      << Hex(*johab) << ", back " << Hex(back);
      }
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST(Utf8Johab, AllSyllablesAgreeWithIconv) { ExpectAgreesWithIconv(0xAC00, 0xD7A3); }

TEST(Utf8Johab, CompatibilityJamoAgreeWithIconv) { ExpectAgreesWithIconv(0x3131, 0x3163); }

TEST(Utf8Johab, AsciiPassesThroughUnchanged) {
  // iconv's JOHAB reads 0x5C as the won sign; here it stays the backslash
  // that the help markup uses, so it is checked apart.
  ExpectAgreesWithIconv(0x00, 0x5B);
  ExpectAgreesWithIconv(0x5D, 0x7F);
  EXPECT_EQ(hantext::Utf8ToJohab("\\"), "\\");
  EXPECT_EQ(hantext::JohabToUtf8("\\"), "\\");
}

// Names from the disk: UTF-8 as it is, CP949 (EUC-KR and the syllables only
// CP949 has) converted, anything else as it is.
TEST(NameToUtf8, TakesUtf8ElseCp949) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain dir", "plain dir"},
      {"한글 폴더", "한글 폴더"},
      {"\xC7\xD1\xB1\xDB \xC6\xFA\xB4\xF5", "한글 폴더"},  // EUC-KR
      {"\x8C\x63", "똠"},                                  // only in CP949
      {"game\xB0\xA1", "game가"},
      {"\xFF\xFE", "\xFF\xFE"},  // neither: left as it is
      {"\xC7", "\xC7"},          // a lead byte alone
      {"", ""},
  };
  for (const auto& [bytes, utf8] : cases) EXPECT_EQ(hantext::NameToUtf8(bytes), utf8) << bytes;
}

TEST(Utf8Johab, KnownCodesAndMixedText) {
  EXPECT_EQ(hantext::Utf8ToJohab("한"), "\xD0\x65");
  EXPECT_EQ(hantext::Utf8ToJohab("괭"), "\x89\xF7");
  EXPECT_EQ(hantext::Utf8ToJohab("ㄱㄳㅏ"), "\x88\x41\x84\x44\x84\x61");
  const std::string mixed = "1번 SAVE FILE: 가나\\C";
  EXPECT_EQ(hantext::Utf8ToJohab(mixed), "1\xA4\xE5 SAVE FILE: \x88\x61\x90\x61\\C");
  EXPECT_EQ(hantext::JohabToUtf8(hantext::Utf8ToJohab(mixed)), mixed);
  EXPECT_EQ(hantext::Utf8ToJohab(""), "");
}

TEST(Utf8Johab, RejectsWhatItCannotConvertNamingWhereItIs) {
  struct Case {
    std::string (*convert)(std::string_view);
    std::string input;
    std::vector<std::string> mentions;
  };
  const Case cases[] = {
      {hantext::Utf8ToJohab, "ab\xE4\xB8\xAD", {"U+4E2D", "byte offset 2"}},  // a Hanja
      {hantext::Utf8ToJohab, "\xE3\x85\xA4", {"U+3164", "byte offset 0"}},    // the Hangul filler
      {hantext::Utf8ToJohab, "\xC3\xA9", {"U+00E9"}},
      {hantext::Utf8ToJohab, "x\xC3", {"cut off", "byte offset 1"}},
      {hantext::Utf8ToJohab, "\xC0\xAF", {"0xC0", "byte offset 0"}},    // overlong slash
      {hantext::Utf8ToJohab, "\xED\xA0\x80", {"invalid", "offset 0"}},  // a surrogate
      {hantext::Utf8ToJohab, "\xEA\xB0", {"cut off"}},
      {hantext::Utf8ToJohab,
       "\xEA"
       "A",
       {"0x41", "byte offset 1"}},
      {hantext::JohabToUtf8, "ab\x88", {"0x88", "end", "byte offset 2"}},
      {hantext::JohabToUtf8, "\x84\x41", {"0x8441"}},  // all fill codes
      {hantext::JohabToUtf8, "\x84\x42", {"0x8442"}},  // a lone final that is also an initial
      {hantext::JohabToUtf8, "A\xD9\xA1", {"0xD9A1", "byte offset 1"}},
      {hantext::JohabToUtf8, "\x88\x60", {"0x8860"}},  // medial field 3 with final field 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.input));
    try {
      c.convert(c.input);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      for (const auto& word : c.mentions) EXPECT_NE(std::string(e.what()).find(word), std::string::npos) << e.what();
    }
  }
}

}  // namespace

namespace {

// Text from outside converts as far as it can: what has no code on the
// other side becomes the mark, one per character or malformed byte, and the
// rest stays in place.
TEST(Utf8Johab, ReplacingMarksWhatCannotConvertAndKeepsTheRest) {
  struct Case {
    std::string (*convert)(std::string_view, char);
    std::string input;
    std::string output;
  };
  const Case cases[] = {
      {hantext::Utf8ToJohabReplacing, "\xEB\x8B\xAC \xE4\xB8\xAD/x", "\x94\x69 ?/x"},  // a Hanja
      {hantext::Utf8ToJohabReplacing, "caf\xC3\xA9", "caf?"},
      {hantext::Utf8ToJohabReplacing, "\xF0\x9F\x98\x80!", "?!"},  // outside the BMP, one mark
      {hantext::Utf8ToJohabReplacing,
       "a\xFF\xEA"
       "A",
       "a??A"},  // malformed bytes one by one
      {hantext::Utf8ToJohabReplacing, "\xEA\xB0", "??"},
      {hantext::Utf8ToJohabReplacing, "", ""},
      {hantext::JohabToUtf8Replacing, "\x94\x69 \xD9\xA1x", "\xEB\x8B\xAC ?x"},  // a symbol code
      {hantext::JohabToUtf8Replacing, "ab\x88", "ab?"},                          // a lead byte at the end
      {hantext::JohabToUtf8Replacing, "\x84\x41\x88\x61", "?\xEA\xB0\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.input));
    EXPECT_EQ(c.convert(c.input, '?'), c.output);
  }
  EXPECT_EQ(hantext::Utf8ToJohabReplacing("\xC3\xA9", '_'), "_");
}

}  // namespace
